// The master configuration and shared settings modules on a generated site: the create
// step (also on a mobile station), shared settings, next numbers, agency facts and logo,
// phone numbers.

#include "ScriptedLoginUI.h"

#include "data/QvErrors.h"
#include "data/dmAccess.h"
#include "data/dmMastCfg.h"
#include "data/dmSharedINI.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SiteFixture.h"

#include <gtest/gtest.h>

namespace {

class MastCfgTest : public ::testing::Test {
protected:
    void SetUp() override { Site = TTestSite::Shared().Copy(); }

    std::unique_ptr<TdtmMastCfg> NewMastCfg(TdtmAccess* access = nullptr) {
        return std::make_unique<TdtmMastCfg>(Ui, access, Site->Environment());
    }
    QString Value(const QString& database, const QString& sql) const {
        const auto rows = Site->Rows(database, sql);
        return rows.empty() ? QString() : rows.front().front();
    }
    QString StoredSetting(const QString& group, const QString& id) const {
        return Value(
            QStringLiteral("Cfg"),
            QStringLiteral(
                "SELECT VariableValue FROM SHAREDINI WHERE VariableGroup = '%1' AND VariableId = '%2'")
                .arg(group, id));
    }

    std::unique_ptr<TTestSite> Site;
    TScriptedLoginUI Ui;
};

TEST_F(MastCfgTest, TheCreateStepReadsAgesAreaCodeAndAreaNames) {
    Site->Run(
        QStringLiteral("Cfg"),
        QStringLiteral("UPDATE SHAREDINI SET VariableValue = '17' WHERE VariableGroup = 'JuvenileAges' AND "
                       "VariableId = 'S'; DELETE FROM SHAREDINI WHERE VariableGroup = 'JuvenileAges' AND "
                       "VariableId = 'General'"));
    const auto mastCfg = NewMastCfg();
    EXPECT_EQ(mastCfg->JuvenileSuspectAge(), 17);
    EXPECT_EQ(mastCfg->JuvenileVictimAge(), 18);
    EXPECT_EQ(mastCfg->JuvenileAge(), 18) << "the default";
    EXPECT_EQ(mastCfg->DefaultAreaCode(), QStringLiteral("904"));
    EXPECT_EQ(mastCfg->AreaNames().Primary, QStringLiteral("ZONE"));
    EXPECT_EQ(mastCfg->AreaNames().EmsSub3, QStringLiteral("EMS GRID"));
    EXPECT_EQ(mastCfg->LawLevelLabels(), QStringList({"ZONE", "DISTRICT", "GRID"}));

    // The lookups come in their order, and a new row gets a key at once.
    TQvMSTable& states = mastCfg->tblCFGSTATE();
    states.Open();
    QStringList codes;
    for (states.First(); !states.Eof(); states.Next())
        codes.append(states.FieldByName(QStringLiteral("CODE")).AsString());
    QStringList sorted = codes;
    sorted.sort(Qt::CaseInsensitive);
    EXPECT_EQ(codes, sorted);
    states.Append();
    EXPECT_EQ(states.FieldByName(QStringLiteral("UniqueKey")).AsString().size(), 22);
    states.Cancel();
}

TEST_F(MastCfgTest, AMobileStationReadsNoAreaCodeOrAreaNamesAndUsesItsOwnAgency) {
    TdtmMastCfg mastCfg(Ui, nullptr, Site->MobileEnvironment(QStringLiteral("ZFR")));
    EXPECT_TRUE(mastCfg.QvConfigInfo().IsMobile());
    EXPECT_EQ(mastCfg.DefaultAreaCode(), QString());
    EXPECT_EQ(mastCfg.AreaNames().Primary, QString());
    EXPECT_EQ(mastCfg.LawLevelLabels(), QStringList({"ZONE", "DIST", "GRID"}));
    EXPECT_EQ(mastCfg.GetPrimaryAgencyInfo(QStringLiteral("NAME")), QStringLiteral("ZUDARUVU FIRE RESCUE"));
    EXPECT_EQ(mastCfg.FormatPhoneNumber(QStringLiteral("5551234")), QStringLiteral("()555-1234"));
}

TEST_F(MastCfgTest, AgencyFactsByKeyOfTheSiteOrTheLoggedInUser) {
    const auto mastCfg = NewMastCfg();
    const struct {
        const char *Key, *Fact;
    } cases[] = {
        {"name", "ZUDARUVU COUNTY SHERIFF'S OFFICE"},
        {"ABBREV", "ZCSO"},
        {"Phone", "(904)555-0100"},
        {"STATE", "FL"},
        {"POPULATION", "212000"},
        {"XXXX", "XXXX"},
        {"NOSUCHKEY", "XXXX"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mastCfg->GetPrimaryAgencyInfo(QLatin1String(c.Key)), QLatin1String(c.Fact)) << c.Key;
    EXPECT_EQ(mastCfg->GetAgencyName(), QStringLiteral("ZUDARUVU COUNTY SHERIFF'S OFFICE"));

    // A logged-in user of another agency sees that agency's facts.
    Site->Run(QStringLiteral("EmpMast"),
              QStringLiteral("UPDATE EmpMast SET PrimaryAgency = 'ZPD' WHERE PERNO = '00002'"));
    TdtmAccess access(Ui, Site->Environment());
    const auto userMastCfg = NewMastCfg(&access);
    access.SetUserName(QStringLiteral("CLERK"), true);
    EXPECT_EQ(userMastCfg->GetPrimaryAgencyInfo(QStringLiteral("ABBREV")), QStringLiteral("ZPD"));
    Site->Run(QStringLiteral("EmpMast"),
              QStringLiteral("UPDATE EmpMast SET PrimaryAgency = 'NONE' WHERE PERNO = '00002'"));
    EXPECT_EQ(userMastCfg->GetPrimaryAgencyInfo(QStringLiteral("ABBREV")), QStringLiteral("XXXX"));

    EXPECT_EQ(
        mastCfg->GetServerKey({}),
        Site->Rows(QStringLiteral("Cfg"), QStringLiteral("SELECT UniqueKey FROM CfgServer")).front().front());
    EXPECT_EQ(mastCfg->GetServerKey(QStringLiteral("ZPD")), mastCfg->GetServerKey({}));
    try {
        mastCfg->GetServerKey(QStringLiteral("NONE"));
        ADD_FAILURE() << "an unknown agency has no server key";
    } catch (const EQvError& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Agency 'NONE' does not exist in table CfgAgncy."));
    }
}

TEST_F(MastCfgTest, NextNumbersAndTheMessageOfARefusal) {
    const auto mastCfg = NewMastCfg();
    const QString first = mastCfg->GetNextNumber(QStringLiteral("MNI"), {});
    EXPECT_TRUE(first.startsWith(QStringLiteral("ZCSO"))) << first.toStdString();
    EXPECT_NE(mastCfg->GetNextNumber(QStringLiteral("MNI"), QStringLiteral("ZCSO")), first);
    EXPECT_TRUE(Ui.Messages.isEmpty());

    EXPECT_EQ(mastCfg->GetNextNumber(QStringLiteral("MNI"), QStringLiteral("ZZZ")),
              QStringLiteral("ERRORERRORERROR"));
    ASSERT_EQ(Ui.Messages.size(), 1);
    const QString message = Ui.Messages[0];
    EXPECT_TRUE(message.startsWith(QStringLiteral("Error: Could not obtain next number for ")))
        << message.toStdString();
    for (const QString& line : {QStringLiteral("\r\nError returned by qvsp_GetNextNumber.  \r\n"),
                                QStringLiteral("\r\nCode: 2\r\n"), QStringLiteral("\r\nNumber Type: MNI\r\n"),
                                QStringLiteral("\r\nAgency: ZZZ\r\n"),
                                QStringLiteral("\r\nServer Key: ") + mastCfg->QvConfigInfo().ServerKey()})
        EXPECT_TRUE(message.contains(line)) << line.toStdString();
}

TEST_F(MastCfgTest, SharedSettingsReadAndWrittenByBothModules) {
    const auto mastCfg = NewMastCfg();
    TdtmSharedINI sharedIni(Ui, Site->Environment());
    const QString group = QStringLiteral("DriverLicenseScan");
    const auto store = [&](const char* id, const char* value) {
        sharedIni.WriteStringValue(group, QLatin1String(id), QLatin1String(value));
    };
    store("Yes", "yes");
    store("True", "true");
    store("Number", "12a");

    EXPECT_TRUE(sharedIni.GetBooleanValue(group, QStringLiteral("True"), false));
    EXPECT_FALSE(sharedIni.GetBooleanValue(group, QStringLiteral("Yes"), false));
    EXPECT_TRUE(sharedIni.GetBooleanValue(group, QStringLiteral("Missing"), true));
    EXPECT_EQ(sharedIni.GetIntegerValue(group, QStringLiteral("Number"), 7), 7);
    EXPECT_EQ(sharedIni.GetStringValue(group, QStringLiteral("Missing"), QStringLiteral("none")),
              QStringLiteral("none"));
    EXPECT_TRUE(mastCfg->SharedIniReadBool(group, QStringLiteral("Missing"), true));
    EXPECT_FALSE(mastCfg->SharedIniReadBool(group, QStringLiteral("Missing"), false));
    EXPECT_TRUE(mastCfg->SharedIniReadBool(group, QStringLiteral("True"), false));
    EXPECT_THROW(mastCfg->SharedIniReadBool(group, QStringLiteral("Yes"), true), EConvertError);
    EXPECT_EQ(mastCfg->SharedIniReadInteger(group, QStringLiteral("Number"), 7), 7);

    sharedIni.WriteBooleanValue(group, QStringLiteral("Flag"), true);
    EXPECT_EQ(StoredSetting(group, QStringLiteral("Flag")), QStringLiteral("TRUE"));
    sharedIni.WriteBooleanValue(group, QStringLiteral("Flag"), false);
    EXPECT_EQ(StoredSetting(group, QStringLiteral("Flag")), QStringLiteral("FALSE"));
    sharedIni.WriteBooleanValue(group, QStringLiteral("Flag"), 1);
    EXPECT_EQ(StoredSetting(group, QStringLiteral("Flag")), QStringLiteral("1"));
    EXPECT_TRUE(sharedIni.GetBooleanValue(group, QStringLiteral("Flag"), false));
    EXPECT_TRUE(mastCfg->SharedIniReadBool(group, QStringLiteral("Flag"), false));
    sharedIni.WriteIntegerValue(group, QStringLiteral("ComPort"), 3);
    EXPECT_EQ(mastCfg->SharedIniReadInteger(group, QStringLiteral("ComPort"), 0), 3);

    // Written twice: one row with the second value, keyed by the server at the first write.
    mastCfg->SharedIniWriteString(group, QStringLiteral("ComEnabled"), QStringLiteral("True"));
    const QString key =
        Value(QStringLiteral("Cfg"),
              QStringLiteral("SELECT UniqueKey FROM SHAREDINI WHERE VariableId = 'ComEnabled'"));
    EXPECT_EQ(key.size(), 22);
    mastCfg->SharedIniWriteString(group, QStringLiteral("ComEnabled"), QStringLiteral("False"));
    EXPECT_EQ(
        Site->Rows(QStringLiteral("Cfg"), QStringLiteral("SELECT VariableValue, UniqueKey FROM SHAREDINI "
                                                         "WHERE VariableId = 'ComEnabled'")),
        (std::vector<QStringList>{{QStringLiteral("False"), key}}));
    EXPECT_TRUE(mastCfg->SharedIniCheckIfExist(group, QStringLiteral("ComEnabled")));
    EXPECT_TRUE(sharedIni.CheckIfExist(group, QStringLiteral("ComEnabled")));
    EXPECT_FALSE(sharedIni.CheckIfExist(group, QStringLiteral("Missing")));
    EXPECT_TRUE(Ui.Messages.isEmpty()) << Ui.Messages.join(u'\n').toStdString();
}

TEST_F(MastCfgTest, FailuresOfTheSharedSettingsAreShownWithTheOperation) {
    const auto mastCfg = NewMastCfg();
    TdtmSharedINI sharedIni(Ui, Site->Environment());
    Site->Run(QStringLiteral("Cfg"), QStringLiteral("DROP TABLE SHAREDINI"));
    const QString group = QStringLiteral("G");
    const QString id = QStringLiteral("I");

    mastCfg->SharedIniWriteString(group, id, QStringLiteral("V"));
    EXPECT_EQ(sharedIni.GetStringValue(group, id, QStringLiteral("default")), QString());
    EXPECT_TRUE(sharedIni.CheckIfExist(group, id)) << "so that a write tries the update";
    sharedIni.WriteVariableValue(group, id, QStringLiteral("V"));
    EXPECT_THROW(mastCfg->SharedIniReadString(group, id, {}), EDatabaseError);

    const QStringList procedures = {"TdtmMastCfg.SharedIniWriteString", "TdtmSharedINI.GetStringValue",
                                    "TdtmSharedINI.CheckIfExist", "TdtmSharedINI.CheckIfExist",
                                    "TdtmSharedINI.WriteVariableValue"};
    ASSERT_EQ(Ui.Messages.size(), procedures.size()) << Ui.Messages.join(u'\n').toStdString();
    for (qsizetype i = 0; i < procedures.size(); ++i) {
        EXPECT_TRUE(Ui.Messages[i].startsWith(QStringLiteral("Error: "))) << Ui.Messages[i].toStdString();
        EXPECT_TRUE(Ui.Messages[i].endsWith(QStringLiteral(" / Procedure : ") + procedures[i]))
            << Ui.Messages[i].toStdString();
    }
}

TEST_F(MastCfgTest, PhoneNumbersLogoAndDivision) {
    const auto mastCfg = NewMastCfg();
    const struct {
        const char *Text, *Formatted;
    } phones[] = {
        {"9045551234", "(904)555-1234"}, {"5551234", "(904)555-1234"},       {"555-1234", "(904)555-1234"},
        {"555-12345", "555-12345"},      {"(904)555-1234", "(904)555-1234"}, {"", ""},
    };
    for (const auto& c : phones)
        EXPECT_EQ(mastCfg->FormatPhoneNumber(QLatin1String(c.Text)), QLatin1String(c.Formatted)) << c.Text;

    const QByteArray logo = mastCfg->GetLogoAsJpeg();
    EXPECT_TRUE(logo.startsWith("\xFF\xD8")) << "a JPEG image";
    EXPECT_EQ(mastCfg->GetLogoAsJpeg(), logo);

    EXPECT_EQ(mastCfg->GetEmployeeDivision(QStringLiteral("00001")), QStringLiteral("SUPPORT SERVICES"));
    EXPECT_EQ(mastCfg->GetEmployeeDivision(QStringLiteral("NOBODY")), QString());
}

}  // namespace
