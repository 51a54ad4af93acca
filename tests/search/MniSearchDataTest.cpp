// What the search frames read besides their filters, on a generated site: the person search's
// UNION over names, aliases and nicknames (its text and its rows), the person frame's lists of
// choices and the lookup-choices data module.

#include "data/QvErrors.h"
#include "data/dmMastCfg.h"
#include "search/LookupChoicesDataModule.h"
#include "search/MniSearchData.h"
#include "tests/data/ScriptedLoginUI.h"
#include "tests/search/SearchTestSite.h"

#include <gtest/gtest.h>

namespace {

const QString Columns = QStringLiteral(
    " MNI.ECSOID, UPPER(MNI.LNAME) AS LNAME, UPPER(MNI.FNAME) AS FNAME, UPPER(MNI.MNAME) AS MNAME, "
    "UPPER(MNI.TITLE) AS TITLE, MNI.DOB, \r\n ISNULL(CAST(cfg.dbo.fnqv_AgeOnDate(MNI.DOB, GETDATE()) AS "
    "varchar(5)), MNI.APPROX_AGE) AS APPROX_AGE, MNI.RACE, MNI.SEX, MNI.HEIGHT, \r\n MNI.WEIGHT, MNI.HAIR, "
    "MNI.EYES, MNI.SSN, MNI.IDNO, MNI.IDSTATE, MNI.IDTYPE, MNI.OCA, MNI.I_VIOLENT, MNI.I_DECEASED, \r\n "
    "MNI.I_SUICIDE, MNI.I_UNIVPRE, MNI.I_LEO, MNI.I_STATEATT, MNI.I_ThreatToLawEnforcement, MNI.WARACT, "
    "MNI.FI_REQUEST, MNI.JAILBOOK, MNI.TWARNING, \r\n MNI.B_CITY, MNI.B_COUNTY, MNI.B_STATE, MNI.B_NATION, "
    "MNI.CITIZEN_OF, MNI.UNIQUEKEY, MNI.FBI, Cfg.dbo.fnqv_IsJuvenile2(MNI.DOB, GetDate(), GetDate(), "
    "'General') AS Juv");

QString Part(const QString& tables, const QString& condition) {
    return QStringLiteral("SELECT \r\n") + Columns + QStringLiteral("\r\n\r\nFROM ") + tables +
           QStringLiteral("\r\n \r\nWHERE\r\n") + condition;
}

QString Union(int limit, const QStringList& parts) {
    return QStringLiteral(
               "SELECT TOP %1 * FROM (%2) TEMP_TABLE ORDER BY LNAME, FNAME, MNAME, TITLE, DOB, UNIQUEKEY")
        .arg(limit)
        .arg(parts.join(QStringLiteral("\r\n UNION \r\n")));
}

TEST(MniUnionSearchTest, StatementOfEachNameSearch) {
    EXPECT_EQ(
        MniUnionSearchSql({.LastName = QStringLiteral(" SMITH ")}, 1000),
        Union(1000, {Part(QStringLiteral("MNI"), QStringLiteral("LNAME LIKE 'SMITH%'")),
                     Part(QStringLiteral("MNI, MNI_AKA"),
                          QStringLiteral("MNI_AKA.ECSOID = MNI.ECSOID AND MNI_AKA.LNAME LIKE 'SMITH%'"))}))
        << "the person and the alias part, names trimmed";
    EXPECT_EQ(
        MniUnionSearchSql({.LastName = QStringLiteral("SMITH"),
                           .FirstName = QStringLiteral("JO"),
                           .Nickname = QStringLiteral("BUBBA"),
                           .UseSoundex = true},
                          50),
        Union(50,
              {Part(QStringLiteral("MNI"),
                    QStringLiteral("SOUNDEX(LNAME) = SOUNDEX('SMITH') AND SOUNDEX(FNAME) = SOUNDEX('JO')")),
               Part(QStringLiteral("MNI, MNI_AKA"),
                    QStringLiteral("MNI_AKA.ECSOID = MNI.ECSOID AND SOUNDEX(MNI_AKA.LNAME) = "
                                   "SOUNDEX('SMITH') AND SOUNDEX(MNI_AKA.FNAME) = SOUNDEX('JO')")),
               Part(QStringLiteral("MNI, MNI_SNAM"),
                    QStringLiteral("MNI_SNAM.ECSOID = MNI.ECSOID AND SOUNDEX(MNI_SNAM.STREETNAME) = "
                                   "SOUNDEX('BUBBA')"))}));
    EXPECT_EQ(MniUnionSearchSql({.Nickname = QStringLiteral("O'NEIL_")}, 1000),
              Union(1000, {Part(QStringLiteral("MNI, MNI_SNAM"),
                                QStringLiteral("MNI_SNAM.ECSOID = MNI.ECSOID AND MNI_SNAM.STREETNAME LIKE "
                                               "'O''NEIL_%'"))}))
        << "a nickname alone searches only nicknames";
    EXPECT_EQ(MniUnionSearchSql({}, 1000),
              QStringLiteral("SELECT TOP 1000 * FROM (SELECT \r\n") + Columns +
                  QStringLiteral(
                      "\r\n\r\nFROM MNI) TEMP_TABLE ORDER BY LNAME, FNAME, MNAME, TITLE, DOB, UNIQUEKEY"));
    EXPECT_TRUE(MniUnionSearchSql({.LastName = QStringLiteral("ЖУКОВ[")}, 1000)
                    .contains(QStringLiteral("LNAME LIKE N'ЖУКОВ\\[%' ESCAPE '\\'")));
    EXPECT_TRUE(MniUnionSearchSql({.LastName = QStringLiteral("SMITH")}, 0)
                    .startsWith(QStringLiteral("SELECT * FROM (")))
        << "no limit, no TOP";
}

class MniSearchDataTest : public ::testing::Test {
protected:
    static const TTestSite& Site() { return TTestSite::Shared(); }
    // The persons a query finds, each once.
    QStringList Persons(const QString& sql) {
        QStringList persons = FConnection.Column(sql);
        persons.sort();
        persons.removeDuplicates();
        return persons;
    }
    QStringList UnionPersons(const TMniNameSearch& search) {
        return Persons(QStringLiteral("SELECT ECSOID FROM (") + MniUnionSearchSql(search, 1000) +
                       QStringLiteral(") FOUND"));
    }

    TSearchConnection FConnection{Site().Environment(), QStringLiteral("MNI")};
};

TEST_F(MniSearchDataTest, UnionFindsPersonsByTheirNamesAliasesAndNicknames) {
    const QStringList aliases = FConnection.Column(QStringLiteral(
        "SELECT LNAME FROM MNI_AKA WHERE LNAME NOT IN (SELECT LNAME FROM MNI) ORDER BY UNIQUEKEY"));
    const QStringList nicknames =
        FConnection.Column(QStringLiteral("SELECT STREETNAME FROM MNI_SNAM ORDER BY UNIQUEKEY"));
    ASSERT_FALSE(aliases.isEmpty() || nicknames.isEmpty())
        << "the site has aliases of their own and nicknames";
    const QString& alias = aliases.front();
    const QString& nickname = nicknames.front();
    const QString prefix = alias.left(2);
    const QStringList byName = UnionPersons({.LastName = prefix});
    EXPECT_EQ(byName,
              Persons(QStringLiteral("SELECT ECSOID FROM MNI WHERE LNAME LIKE '%1%' UNION SELECT ECSOID "
                                     "FROM MNI_AKA WHERE LNAME LIKE '%1%'")
                          .arg(prefix)));
    for (const QString& person :
         Persons(QStringLiteral("SELECT ECSOID FROM MNI_AKA WHERE LNAME = '%1'").arg(alias)))
        EXPECT_TRUE(byName.contains(person)) << "found by the alias " << alias.toStdString();

    EXPECT_EQ(
        UnionPersons({.Nickname = nickname}),
        Persons(QStringLiteral("SELECT ECSOID FROM MNI_SNAM WHERE STREETNAME LIKE '%1%'").arg(nickname)));
    const QString soundex =
        FConnection.Column(QStringLiteral("SELECT TOP 1 LNAME FROM MNI ORDER BY UNIQUEKEY")).front();
    EXPECT_EQ(
        UnionPersons({.LastName = soundex, .UseSoundex = true}),
        Persons(QStringLiteral("SELECT ECSOID FROM MNI WHERE SOUNDEX(LNAME) = SOUNDEX('%1') UNION SELECT "
                               "ECSOID FROM MNI_AKA WHERE SOUNDEX(LNAME) = SOUNDEX('%1')")
                    .arg(soundex)));

    // The grid's columns, the age and the juvenile mark worked out by the site's functions.
    const auto rows = OpenQuery(FConnection.Database(), MniUnionSearchSql({.LastName = prefix}, 1000));
    EXPECT_EQ(rows->RecordCount(), byName.size()) << "each person once";
    EXPECT_NE(rows->FindField(QStringLiteral("APPROX_AGE")), nullptr);
    EXPECT_NE(rows->FindField(QStringLiteral("Juv")), nullptr);
}

TEST_F(MniSearchDataTest, ListsOfThePersonFrame) {
    TScriptedLoginUI ui;
    TdtmMastCfg mastCfg(ui, nullptr, Site().Environment());
    TMniSearchData data(mastCfg.dbCFG());
    data.Open();
    TQvMSQuery& statuses = data.qryMonitoringStatus();
    statuses.First();
    EXPECT_EQ(statuses.FieldByName(QStringLiteral("Description")).AsString(), QStringLiteral("<none>"));
    EXPECT_TRUE(statuses.FieldByName(QStringLiteral("UniqueKey")).IsNull());
    EXPECT_EQ(statuses.RecordCount(),
              FConnection
                      .Column(QStringLiteral(
                          "SELECT COUNT(*) FROM Cfg..CfgSpecialTrackingChoices WHERE Category = 1"))
                      .front()
                      .toInt() +
                  1);
    int withdrawn = 0;
    for (statuses.First(); !statuses.Eof(); statuses.Next())
        withdrawn += statuses.FieldByName(QStringLiteral("Include")).AsBoolean() ? 0 : 1;
    EXPECT_EQ(withdrawn, 1) << "a choice no longer offered is listed";
    EXPECT_EQ(data.qryIDType().RecordCount(),
              FConnection.Column(QStringLiteral("SELECT COUNT(*) FROM CFG_MNI_ID_TYPE WHERE Enabled = 1"))
                  .front()
                  .toInt());

    const QStringList businesses = data.OccupationBusinesses();
    EXPECT_EQ(businesses, FConnection.Column(QStringLiteral(
                              "SELECT DISTINCT Business FROM MNI_OCCU WHERE RTRIM(Business) <> '' "
                              "ORDER BY Business")));
    EXPECT_FALSE(businesses.isEmpty());
}

TEST_F(MniSearchDataTest, LookupChoicesComeFromTheLookupDatabase) {
    TScriptedLoginUI ui;
    TdtmMastCfg mastCfg(ui, nullptr, Site().Environment());
    TLookupChoicesData lookups(mastCfg.QvConfigInfo());
    TSearchConnection lookupDatabase(Site().Environment(), QStringLiteral("DozizeDedozOdovov"));
    const auto choices = [&](const char* lookup, const char* column) {
        return lookupDatabase.Column(
            QStringLiteral(
                "SELECT c.%1 FROM CfgLookupChoices c JOIN CfgLookups l ON l.UniqueKey = c.UniqueFKey "
                "WHERE l.LookupName = '%2' ORDER BY c.SortOrder")
                .arg(QLatin1String(column), QLatin1String(lookup)));
    };
    const auto column = [](TDataSet& dataSet, const char* field) {
        QStringList values;
        for (dataSet.First(); !dataSet.Eof(); dataSet.Next())
            values.append(dataSet.FieldByName(QLatin1String(field)).AsString());
        return values;
    };
    EXPECT_EQ(column(lookups.VehicleMakeChoices(), "Id"), choices("VehicleMake", "StoreValue"));
    EXPECT_EQ(column(lookups.VehicleMakeChoices(), "Description"), choices("VehicleMake", "StoreValue"))
        << "a list open to typed values shows store values";
    EXPECT_EQ(column(lookups.VehicleColorChoices(), "Description"), choices("VehicleColor", "DisplayValue"));
    EXPECT_EQ(column(lookups.VesselTypeChoices(), "Description"), choices("VesselType", "DisplayValue"));
    EXPECT_EQ(lookups.StateChoices().RecordCount(),
              lookupDatabase.Column(QStringLiteral("SELECT COUNT(*) FROM CfgStates")).front().toInt());

    EXPECT_TRUE(column(lookups.VehicleModelChoices(), "Id").isEmpty()) << "no make, no models";
    lookups.LoadModels(QStringLiteral("FORD"));
    EXPECT_EQ(column(lookups.VehicleModelChoices(), "Id").first(), QStringLiteral("F-150"));
    EXPECT_TRUE(column(lookups.VehicleModelChoices(), "Id").contains(QStringLiteral("MUSTANG")));
    lookups.LoadVesselModels(QStringLiteral("BWHL"));
    EXPECT_EQ(
        column(lookups.VesselModelChoices(), "Description"),
        QStringList({QStringLiteral("MONTAUK"), QStringLiteral("DAUNTLESS"), QStringLiteral("OUTRAGE")}));
}

}  // namespace
