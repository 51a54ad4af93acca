// The site's configuration: connections of every program identifier, the merge
// configuration, shared settings, agencies, users, access levels and lookups.

#include "tests/support/SiteFixture.h"

#include "data/QvConfigInfo.h"
#include "data/QvSQLDatabase.h"
#include "data/SystemFacts.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

const TTestSite& Site() {
    return TTestSite::Shared();
}

QString Value(const QString& database, const QString& sql) {
    const auto rows = Site().Rows(database, sql);
    return rows.empty() ? QString() : rows.front().front();
}

TEST(SiteConfigurationTest, ConnectLibConnectsEveryProgramIdentifier) {
    QStringList programs = {"Cfg", "CFG", "cfg", "EmpMast", "EMPMAST", "UserAccess",       "VAZ",
                            "MNI", "MBI", "CAD", "OFFENSE", "MCT_WEB", "DozizeDedozOdovov"};
    for (const QStringList& module : Site().Rows("Cfg", "SELECT DISTINCT DatabaseName FROM CfgMergeFields"))
        programs += module[0];
    TQvConfigInfo config(Site().IniFile());
    for (const QString& program : programs) {
        SCOPED_TRACE(program.toStdString());
        TQvSQLDatabase connection;
        connection.SetQvConfigInfo(&config);
        connection.SetProgramName(program);
        connection.Connect();
        EXPECT_EQ(connection.Database().toUpper(), program.toUpper());
    }
    EXPECT_EQ(config.GetConnectString(QStringLiteral("NOSUCHPROGRAM")), QString());
}

TEST(SiteConfigurationTest, MergeConfigurationNamesEveryPlaceThatHoldsARecordNumber) {
    const auto fields = Site().Rows(
        "Cfg", "SELECT MergeType, DatabaseName, TableName, FieldName, Include FROM CfgMergeFields");
    QSet<QString> types;
    QSet<QString> personDatabases;
    QStringList personFields;
    int excluded = 0;
    const auto session = Site().Open(QStringLiteral("Cfg"));
    for (const QStringList& field : fields) {
        SCOPED_TRACE(field.join(u' ').toStdString());
        types.insert(field[0]);
        if (field[4] != u"true") {
            ++excluded;
            continue;
        }
        if (field[0] == u"MNI") {
            personDatabases.insert(field[1]);
            personFields.append(field[2] + u'.' + field[3]);
        }
        // As the merge validates its configuration, and every table it locks rows of by key.
        const auto result =
            session->Execute(QStringLiteral("SELECT TOP 0 * FROM %1..%2").arg(field[1], field[2]));
        QStringList columns;
        for (const TColumnInfo& column : result->Columns())
            columns.append(column.Name.toUpper());
        EXPECT_TRUE(columns.contains(field[3].toUpper()));
        EXPECT_TRUE(columns.contains(QStringLiteral("UNIQUEKEY")));
    }
    EXPECT_EQ(types, (QSet<QString>{"MNI", "MBI", "MVI", "MHI"}));
    EXPECT_EQ(excluded, 1);
    EXPECT_GE(personFields.size(), 20);
    EXPECT_GE(personDatabases.size(), 4);
    for (const char* supporting :
         {"MNI_ADD.ECSOID", "MNI_PHONE.MNINo", "MNI_AKA.ECSOID", "MNI_ID.MNINo", "MNIBiometrics.MNINO",
          "MNI_SNAM.ECSOID", "MNI_OCCU.ECSOID", "SpecialTracking.MNINo"})
        EXPECT_TRUE(personFields.contains(QLatin1String(supporting))) << supporting;
    // Moved by the person merge itself, and by unique key.
    for (const QString& field : personFields) {
        EXPECT_FALSE(field.startsWith(u"MNI_CURRENT_ID")) << field.toStdString();
        EXPECT_FALSE(field.startsWith(u"VehiclePerson")) << field.toStdString();
    }
}

TEST(SiteConfigurationTest, SharedSettingsAgenciesAndFixedKeys) {
    const auto setting = [](const char* group, const char* id) {
        return Value(
            "Cfg", QStringLiteral(
                       "SELECT VariableValue FROM SHAREDINI WHERE VariableGroup = '%1' AND VariableId = '%2'")
                       .arg(QLatin1String(group), QLatin1String(id)));
    };
    EXPECT_EQ(setting("Biometrics", "PerPersonThreshold"), QStringLiteral("80"));
    EXPECT_EQ(setting("Biometrics", "PerBiometricThreshold"), QStringLiteral("95"));
    for (const char* kind : {"S", "V", "General"})
        EXPECT_EQ(setting("JuvenileAges", kind), QStringLiteral("18"));

    EXPECT_EQ(Value("Cfg", "SELECT COUNT(*) FROM CFGAGNCY WHERE [PRIMARY] = 1"), QStringLiteral("1"));
    const TQuorvaneIni ini(Site().IniFile());
    EXPECT_EQ(Value("Cfg", "SELECT ServerKey FROM CfgAgncy WHERE [Primary] = 1"), ini.ServerKey());
    EXPECT_EQ(
        Value("Cfg",
              QStringLiteral("SELECT COUNT(*) FROM CfgServer WHERE UniqueKey = '%1'").arg(ini.ServerKey())),
        QStringLiteral("1"));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("UserAccess"), QStringLiteral("UseWindowsAuthentication"), 0),
              1);
    EXPECT_FALSE(Value("Cfg", "SELECT TOP 1 AREACODE FROM AREACODE").isEmpty());
    EXPECT_FALSE(Value("Cfg", "SELECT TOP 1 AgencyLogo FROM CFGLOGO").isEmpty());
    EXPECT_EQ(Value("Cfg", "SELECT I_OTHER01 FROM CFGINTEL"), QStringLiteral("Known Drug Dealer"));
    EXPECT_EQ(Value("Cfg", "SELECT ISNULL(I_OTHER12, '') FROM CFGINTEL"), QString());

    EXPECT_EQ(
        Value("MNI", "SELECT Description FROM CFG_MNI_ID_TYPE WHERE UniqueKey = '0PsdwXDejCr8x{pdzljnVa'"),
        QStringLiteral("Merged MNI Number"));
    EXPECT_EQ(
        Value("MNI", "SELECT Description FROM CFG_BIOMETRIC_TYPE WHERE UniqueKey = '1lInU7l1P6wAPaYVGpQ3pt'"),
        QStringLiteral("Fingerprint"));
}

TEST(SiteConfigurationTest, UsersWithTheirEmployeesAndAccessLevels) {
    const auto level = [](const char* user, const char* suite, const char* module, const char* section) {
        return Value(
            "UserAccess",
            QStringLiteral("SELECT [Level] FROM AccessV4 WHERE PerNo = (SELECT PerNo FROM EmpMast..Users "
                           "WHERE UserName = '%1') AND Suite = '%2' AND Module = '%3' AND Section = '%4'")
                .arg(QLatin1String(user), QLatin1String(suite), QLatin1String(module),
                     QLatin1String(section)));
    };
    EXPECT_EQ(level("ADMIN", "VAZ", "ZUDARUVU", "MERGE"), QStringLiteral("FA"));
    EXPECT_EQ(level("ADMIN", "VAZ_MNI", "SpecialTrk", "View"), QStringLiteral("FA"));
    EXPECT_NE(level("CLERK", "VAZ", "ZUDARUVU", "MERGE"), QStringLiteral("FA"));
    EXPECT_EQ(level("WINUSER", "VAZ", "ZUDARUVU", "MERGE"), QStringLiteral("FA"));

    const auto windowsUser = Site().Rows("EmpMast",
                                         "SELECT UserName, UseWindowsAuthentication FROM Users WHERE "
                                         "WindowsUserName = '" +
                                             OsUserName().left(30) + "'");
    ASSERT_EQ(windowsUser.size(), 1u);
    EXPECT_EQ(windowsUser[0], (QStringList{"WINUSER", "true"}));

    for (const QStringList& user : Site().Rows("EmpMast",
                                               "SELECT u.UserName, e.LNAME, e.FNAME, e.PrimaryAgency, "
                                               "u.EncryptedPassword FROM Users u LEFT JOIN EmpMast e ON "
                                               "e.PERNO = u.PerNo")) {
        SCOPED_TRACE(user[0].toStdString());
        EXPECT_NE(user[1], QStringLiteral("NULL"));
        EXPECT_EQ(user[3], QStringLiteral("ZCSO"));
        EXPECT_TRUE(user[4].startsWith(QStringLiteral("$argon2id$")));
        EXPECT_FALSE(user[4].contains(TTestSite::AdminPassword) || user[4].contains(TTestSite::UserPassword));
    }
    // The employee lookup lists officers, not hidden ones or apparatus.
    const auto employees =
        Site().Rows("Cfg",
                    "SELECT CallNo = RTrim(LTrim(CallNo)), [Name], PerNo, Unit, Agency "
                    "FROM EmpMast.dbo.EmpMast WHERE Hide <> 1 AND IsNull(IsApparatus, 0) <> 1");
    EXPECT_GE(employees.size(), 20u);
    for (const QStringList& employee : employees)
        EXPECT_FALSE(employee[1].startsWith(u"ENGINE")) << employee[1].toStdString();
}

TEST(SiteConfigurationTest, LookupsOfTheSearchFrames) {
    for (const char* lookup :
         {"VehicleType", "VehicleStyle", "VehicleColor", "VehicleMake", "VesselMake", "VesselType",
          "VesselColor", "VehicleFeature", "VehicleBodyLocation", "VesselEngineMake"}) {
        EXPECT_GT(Value("DozizeDedozOdovov",
                        QStringLiteral(
                            "SELECT COUNT(*) FROM CfgLookupChoices JOIN CfgLookups ON CfgLookups.UniqueKey = "
                            "CfgLookupChoices.UniqueFKey WHERE CfgLookups.LookupName = '%1' AND Enabled = 1")
                            .arg(QLatin1String(lookup)))
                      .toInt(),
                  1)
            << lookup;
    }
    // The models of a make, as the vehicle frame's model list reads them.
    EXPECT_GT(
        Value(
            "VAZ",
            "SELECT COUNT(*) FROM DozizeDedozOdovov..CfgLookupChoiceDetails d JOIN "
            "DozizeDedozOdovov..CfgLookupChoices c ON c.UniqueKey = d.UniqueFKey WHERE c.StoreValue = 'FORD' "
            "AND d.Enabled = 1")
            .toInt(),
        5);
    for (const int category : {1, 2, 3, 9}) {
        EXPECT_GT(
            Value("Cfg",
                  QStringLiteral(
                      "SELECT COUNT(*) FROM Cfg..CfgSpecialTrackingChoices (nolock) WHERE Category = %1 "
                      "AND Include = 1")
                      .arg(category))
                .toInt(),
            1);
    }
    EXPECT_GT(Value("Cfg", "SELECT COUNT(*) FROM CfgBusinessType WITH (NOLOCK) WHERE [Enabled] = 1").toInt(),
              10);
    EXPECT_EQ(Value("MNI", "SELECT COUNT(*) FROM MNI.dbo.CFG_MNI_ID_TYPE WHERE Enabled = '1'"),
              QStringLiteral("5"));
    EXPECT_GE(Value("VAZ", "SELECT COUNT(*) FROM DozizeDedozOdovov.dbo.CfgStates").toInt(), 50);
    EXPECT_GE(Value("Cfg", "SELECT COUNT(*) FROM CFGSTATE").toInt(), 50);
    EXPECT_FALSE(Value("CAD", "SELECT GEO_PRIMARY_NAME FROM vwqv_CfgGeoAreaNames").isEmpty());
}

}  // namespace
