// The merge configuration: loading the tree from CfgMergeFields and validating it
// against the live databases of the test site.

#include "data/QvConfigInfo.h"
#include "merge/MergeErrors.h"
#include "merge/uMergeSettings.h"
#include "tests/merge/MergeTestSite.h"

#include <gtest/gtest.h>

namespace {

class MergeSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        FConfigInfo = std::make_unique<TQvConfigInfo>(FSite.Environment());
        FConnection.SetQvConfigInfo(FConfigInfo.get());
        FConnection.SetProgramName(QStringLiteral("Cfg"));
    }

    // The tree as text: module(table(field field) table(...)) ...
    static QString Tree(const TMergeSettings& settings) {
        QStringList modules;
        for (int m = 0; m < settings.ModuleCount(); ++m) {
            QStringList tables;
            for (int t = 0; t < settings.GetTableCount(m); ++t) {
                QStringList fields;
                for (int f = 0; f < settings.GetFieldCount(m, t); ++f)
                    fields.append(settings.GetField(m, t, f));
                tables.append(settings.GetTable(m, t) + u'(' + fields.join(u' ') + u')');
            }
            modules.append(settings.GetModule(m) + u'(' + tables.join(u' ') + u')');
        }
        return modules.join(u' ');
    }

    void AddRows(const QString& values) {
        FSite.Run(QStringLiteral("Cfg"), QStringLiteral("INSERT INTO CfgMergeFields VALUES ") + values);
    }

    TMergeTestSite FSite;
    std::unique_ptr<TQvConfigInfo> FConfigInfo;
    TQvSQLDatabase FConnection;
};

TEST_F(MergeSettingsTest, LoadingBuildsModulesTablesAndFieldsOfOneTypeInOrder) {
    AddRows(QStringLiteral(
        "('VAZ', 'CADPERS', 'B', 'TWO', 1, 'g1'), ('CAD', 'CADPERS', 'A', 'TWO', 1, 'g2'),"
        "('CAD', 'CADPERS', 'C', 'TWO', 1, 'g3'), ('CAD Archive', 'CADNOTE', 'X', 'TWO', 1, 'g4')"));
    TMergeSettings settings(FSite.Environment());
    settings.LoadFromTable(FConnection, QStringLiteral("TST"));
    EXPECT_EQ(Tree(settings), QStringLiteral("CAD(CADPERS(ECSOID WITNESS_ECSOID)) OFFENSE(OFFPERS(MNINO))"))
        << "only included rows of the type";
    EXPECT_EQ(settings.MergeConfigType(), QStringLiteral("table"));
    EXPECT_EQ(settings.MergeConfigName(), QStringLiteral("CfgMergeFields"));
    EXPECT_FALSE(settings.Validated());

    settings.LoadFromTable(FConnection, QStringLiteral("TWO"));
    EXPECT_EQ(Tree(settings), QStringLiteral("CAD(CADPERS(A C)) CAD(CADNOTE(X)) VAZ(CADPERS(B))"))
        << "the same table under two modules is two nodes; a module is named by its first word";
}

TEST_F(MergeSettingsTest, AValidConfigurationValidatesWithProgressPerModule) {
    TMergeSettings settings(FSite.Environment());
    QStringList captions;
    settings.OnProgress = [&](int pos, int max, const QString& msg) {
        captions.append(QStringLiteral("%1/%2 %3").arg(pos).arg(max).arg(msg));
    };
    settings.LoadFromTable(FConnection, QStringLiteral("TST"));
    settings.Validate();
    EXPECT_TRUE(settings.Validated());
    EXPECT_EQ(captions, QStringList({"1/2 Validating module CAD", "2/2 Validating module OFFENSE"}));
}

TEST_F(MergeSettingsTest, ValidationListsEveryProblemInOneMessage) {
    const QString heading = QStringLiteral(
        "ZUD Aruvu Utility Initialization error. Please notify your System Administrator.\r\n\r\n");
    const auto validationMessage = [&](const QString& mergeType) {
        TMergeSettings settings(FSite.Environment());
        settings.LoadFromTable(FConnection, mergeType);
        try {
            settings.Validate();
        } catch (const EMergeSettingsError& error) {
            EXPECT_FALSE(settings.Validated());
            return error.Message();
        }
        return QStringLiteral("(validated)");
    };

    EXPECT_EQ(validationMessage(QStringLiteral("NONE")),
              heading + QStringLiteral("\t[CfgMergeFields table: no databases defined]\r\n"));

    AddRows(QStringLiteral(
        "('CAD', 'CADPERS', 'NOSUCH', 'BAD', 1, 'b1'), ('CAD', 'CADPERS', 'ECSOID', 'BAD', 1, 'b2'),"
        "('CAD', 'CADPERS', 'ALSONOT', 'BAD', 1, 'b3'), ('CAD', 'NOTABLE', 'X', 'BAD', 1, 'b4'),"
        "('CAD', 'CADPERS; DROP TABLE CADPERS', 'ECSOID', 'BAD', 1, 'b5'), ('NOWHERE', 'T', 'F', 'BAD', 1, "
        "'b6'),"
        "('OFFENSE', 'OFFPERS', 'MNINO', 'BAD', 1, 'b7')"));
    EXPECT_EQ(validationMessage(QStringLiteral("BAD")),
              heading + QStringLiteral("\t[Field not found: CAD.CADPERS.ALSONOT]\r\n"
                                       "\t[Field not found: CAD.CADPERS.NOSUCH]\r\n"
                                       "\t[Error opening table CAD.CADPERS; DROP TABLE CADPERS]\r\n"
                                       "\t[Error opening table CAD.NOTABLE]\r\n"
                                       "\t[Error connecting to module NOWHERE]\r\n"));
    EXPECT_EQ(FSite.Value(QStringLiteral("CAD"), QStringLiteral("SELECT COUNT(*) FROM CADPERS")).toInt(), 0)
        << "the table still exists: a table name that is no name is never sent";
}

}  // namespace
