// The merge process on a real embedded site: find/replace under record locks, the record
// merge, the merge log, failures isolated group by group, cancellation and progress.

#include "data/QvErrors.h"
#include "merge/MergeErrors.h"
#include "tests/merge/MergeTestSite.h"
#include "tests/support/TestDatabases.h"

#include <QRegularExpression>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using ::testing::ElementsAre;

// P1 is the main record, P2 its duplicate; P3 is someone else.
const char* const People = R"(
INSERT INTO MNI VALUES
  ('P1', 'P1', 'SMITH', '', NULL, 0, 0, '', 'kP1'),
  ('P2', 'P2', 'SMITH', 'X', 25751.0, 5, 1, 'note', 'kP2'),
  ('P3', 'P3', 'JONES', 'Y', NULL, 9, 0, 'other', 'kP3');
)";
const char* const References = R"(
INSERT INTO CADPERS VALUES ('C1', 'P2', NULL, 'kC1'), ('C2', 'P2', 'P2', 'kC2'), ('C3', 'P3', 'P2', 'kC3'),
  ('C4', 'P1', NULL, 'kC4');
INSERT INTO CADNOTE VALUES ('P2', 'kN1');
)";

class MergeProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        FSite.Run(QStringLiteral("MNI"), QString::fromUtf8(People));
        FSite.Run(QStringLiteral("CAD"), QString::fromUtf8(References));
        FSite.Run(QStringLiteral("OFFENSE"), QStringLiteral("INSERT INTO OFFPERS VALUES ('R1', 'P2', 'kR1');"));
    }

    std::unique_ptr<TTestMerge> NewMerge() {
        auto merge = std::make_unique<TTestMerge>(FSite);
        merge->UserName = QStringLiteral("jdoe");
        merge->Hooks.HandleException = [this](std::exception_ptr error) { FHandled.append(ErrorMessage(error)); };
        merge->Hooks.ShowMessage = [this](const QString& text) { FShown.append(text); };
        merge->OnProgress = [this](int, int, const QString& msg) { FCaptions.append(msg); };
        merge->LoadMergeTables();
        return merge;
    }

    QStringList Numbers() const { return FSite.Column(QStringLiteral("MNI"), QStringLiteral("SELECT ECSOID FROM MNI ORDER BY ECSOID")); }

    TMergeTestSite FSite;
    QStringList FHandled;
    QStringList FShown;
    QStringList FCaptions;
};

TEST_F(MergeProcessTest, ASelectionOfTwoRewritesEveryReferenceUnderLocksLogsOneRowAndDeletesTheDuplicate) {
    auto merge = NewMerge();
    SelectAll(*merge, QStringLiteral("P1"));
    merge->MergeData().RemoveFromSelection(QStringLiteral("ECSOID"), QStringLiteral("P3"));
    merge->LoadMerge();
    EXPECT_EQ(merge->MainRecord(), QStringLiteral("P1"));
    EXPECT_EQ(merge->MergeSelectionSet(), QStringLiteral("('P2')"));
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);

    merge->PerformMerge();

    // Every configured field now names the main record; the unconfigured ones do not.
    EXPECT_EQ(FSite.Column(QStringLiteral("CAD"), QStringLiteral("SELECT ECSOID FROM CADPERS ORDER BY CALLNO")),
              QStringList({"P1", "P1", "P3", "P1"}));
    EXPECT_EQ(FSite.Column(QStringLiteral("CAD"), QStringLiteral("SELECT WITNESS_ECSOID FROM CADPERS ORDER BY CALLNO")),
              QStringList({"", "P1", "P1", ""}));
    EXPECT_EQ(FSite.Value(QStringLiteral("OFFENSE"), QStringLiteral("SELECT MNINO FROM OFFPERS")).toString(), QStringLiteral("P1"));
    EXPECT_EQ(FSite.Value(QStringLiteral("CAD"), QStringLiteral("SELECT ECSOID FROM CADNOTE")).toString(), QStringLiteral("P2"));

    // Each changed row was locked while it changed, and no lock is left.
    EXPECT_EQ(FSite.UnlockedUpdates(), 0);
    EXPECT_EQ(FSite.LockedUpdates(), 4 + 1 + 1 + 1) << "CADPERS rows, OFFPERS row, main row edit, duplicate delete";
    EXPECT_TRUE(FSite.LockTables().isEmpty());

    // The main row took the duplicate's values where its own were missing.
    EXPECT_EQ(Numbers(), QStringList({"P1", "P3"}));
    EXPECT_EQ(FSite.Value(QStringLiteral("MNI"), QStringLiteral("SELECT FNAME FROM MNI WHERE ECSOID = 'P1'")).toString(), QStringLiteral("X"));
    EXPECT_EQ(FSite.Value(QStringLiteral("MNI"), QStringLiteral("SELECT WEIGHT FROM MNI WHERE ECSOID = 'P1'")).toInt(), 0);
    EXPECT_TRUE(FSite.Value(QStringLiteral("MNI"), QStringLiteral("SELECT JUVENILE FROM MNI WHERE ECSOID = 'P1'")).toBool());
    EXPECT_EQ(FSite.Value(QStringLiteral("MNI"), QStringLiteral("SELECT DOB FROM MNI WHERE ECSOID = 'P1'")).toDateTime().date(),
              QDate(1970, 7, 4));
    EXPECT_EQ(FSite.Value(QStringLiteral("MNI"), QStringLiteral("SELECT NOTES FROM MNI WHERE ECSOID = 'P1'")).toString(), QString())
        << "an empty national text is not a missing value";

    const std::vector<TLogRow> log = FSite.LogRows();
    ASSERT_EQ(log.size(), 1u);
    const TLogRow& row = log[0];
    EXPECT_GE(row.LogDate, before);
    EXPECT_EQ(row.UserName, QStringLiteral("jdoe"));
    EXPECT_EQ(row.ErrCode, 0);
    EXPECT_EQ(row.ErrMessage, QString());
    EXPECT_EQ(row.CallStack, QString());
    EXPECT_EQ(row.ModuleName + row.TableName + row.FieldName, QString());
    EXPECT_EQ(row.ReportNo, QStringLiteral("P1"));
    EXPECT_EQ(row.OldReportNo, QStringLiteral("P2"));
    EXPECT_EQ(row.CurrentDatabase, QStringLiteral("MNI"));
    EXPECT_EQ(row.Comment, QStringLiteral("<MergeComment LName=\"SMITH\" FName=\"X\"/>"));
    EXPECT_EQ(row.UniqueKey.size(), 22);

    EXPECT_EQ(merge->MergeData().SelectionDataSet().RecordCount(), 0);
    EXPECT_FALSE(merge->MergeData().IsMainSelected());
    EXPECT_EQ(merge->MergeData().GroupCount(), 0);
    EXPECT_TRUE(FHandled.isEmpty());
    EXPECT_THAT(FCaptions, ElementsAre("Caching log data", "Find/Replace ECSOID", "Find/Replace CAD",
                                       "Find/Replace OFFENSE", "Merge record", "Write Log Record", "Delete old record",
                                       "Done"));
}

}  // namespace
