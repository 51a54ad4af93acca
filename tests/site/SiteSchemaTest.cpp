// The site's databases carry every table and column the program names, keyed rows,
// case-insensitive text, day-number dates, write-ahead logging and the indexes the
// duplicates queries need.

#include "DuplicatesQueries.h"
#include "tests/support/SiteFixture.h"

#include "data/QvErrors.h"
#include "data/embedded/SqliteConnection.h"
#include "site/SiteSchema.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

struct TTableColumns {
    const char* Table;  // as the program writes it, from the configuration database
    const char* Columns;
};

// The tables, views and columns the program reads and writes.
const TTableColumns ProgramTables[] = {
    {"MNI..MNI",
     "ECSOID MNINO LNAME FNAME MNAME TITLE DOB APPROX_AGE RACE SEX HEIGHT WEIGHT HAIR EYES SSN B_COUNTY FBI "
     "IDNO IDSTATE "
     "IDTYPE OCA I_VIOLENT I_DECEASED I_SUICIDE I_UNIVPRE I_LEO I_STATEATT WARACT FI_REQUEST JAILBOOK "
     "TWARNING B_CITY "
     "B_STATE B_NATION CITIZEN_OF UNIQUEKEY CREATED CREATET I_ThreatToLawEnforcement I_ConBurg I_FTA I_PDUI "
     "I_GANGASS "
     "I_GANGMEM I_REGSXPR I_CONSXOF I_REGCRIM I_CONFEL I_PRISREL I_CONAROB I_NARCVIO MENCHALL PHYCHALL I_CWP "
     "I_PRIVATT "
     "I_SHOCAP I_OTHER01 I_OTHER02 I_OTHER03 I_OTHER04 I_OTHER05 I_OTHER06 I_OTHER07 I_OTHER08 I_OTHER09 "
     "I_OTHER10 "
     "I_OTHER11 I_OTHER12"},
    {"MNI..MNI_LOG",
     "MNINO OLD_MNINO USERNAME DATE TIME LNAME FNAME MNAME TITLE DOB RACE SEX LOG_ACTION UNIQUEKEY"},
    {"MNI..MNI_CURRENT_ID", "MNINO TypeFKey UniqueKey"},
    {"MNI..MNI_ID", "UniqueKey MNINo TypeFKey ID CreatedDateTime Comment"},
    {"MNI..MNI_AKA", "ECSOID FNAME MNAME LNAME TITLE SSN DOB IDNO IDSTATE IDTYPE UNIQUEKEY"},
    {"MNI..MNI_ADD",
     "ECSOID UniqueKey CurrentAdd From To VerifyAdd DATE HOUSENU QUAD STREET HOUSESU CITY STATE ZIP"},
    {"MNI..MNI_PHONE", "MNINo UniqueKey PhoneType PrimaryNumber From To DATE PHONE"},
    {"MNI..MNI_SNAM", "ECSOID STREETNAME"},
    {"MNI.dbo.MNI_OCCU", "ECSOID Business Title From To FK_BusinessType"},
    {"MNI..MNIBiometrics", "MNINO UniqueKey BiometricType BiometricSubType MinutiaeString CreationDate"},
    {"MNI.dbo.CFG_MNI_ID_TYPE", "UniqueKey Description Enabled"},
    {"MBI..MBI",
     "ECSOBID Business HouseNu Quad Street HouseSu City State Zip UniqueKey PHONE1 DECALNO Active "
     "FK_BusinessType BEGIN END"},
    {"VAZ..SpecialTracking",
     "UniqueKey MNINo MonitoringStatus RegistrationDate OccupancyDate ConvictionType OffenderTier FeesPaid "
     "TrackingType "
     "AgencyCaseOfficerPerNo"},
    {"VAZ..SpecialTrackingAlert", "FK_SpecialTracking AlertDueDate"},
    {"VAZ.MasterIndexes.Vehicle",
     "MVINo UniqueKey VIN RegistrationTag RegistrationState Make Model Year BodyStyle VehicleType"},
    {"VAZ.MasterIndexes.VehicleBusiness", "VehicleKey BusinessKey"},
    {"VAZ.MasterIndexes.VehicleColor", "VehicleKey BodyLocation Color"},
    {"VAZ.MasterIndexes.VehicleCommercial", "UniqueKey"},
    {"VAZ.MasterIndexes.VehicleFeature", "VehicleKey Feature"},
    {"VAZ.MasterIndexes.VehiclePerson", "VehicleKey PersonKey"},
    {"VAZ.MasterIndexes.VehicleOdometer", "VehicleKey"},
    {"VAZ.MasterIndexes.VehiclePicture", "VehicleKey"},
    {"VAZ.MasterIndexes.VehicleTrailer", "VehicleKey"},
    {"VAZ.MasterIndexes.Vessel",
     "MHINo UniqueKey Name HIN RegistrationNumber RegistrationState VesselType Make Model Year Color "
     "USCGDocumentNumber"},
    {"VAZ.MasterIndexes.VesselBusiness", "VesselKey BusinessKey"},
    {"VAZ.MasterIndexes.VesselPerson", "VesselKey PersonKey"},
    {"VAZ.MasterIndexes.VesselEngine", "VesselKey"},
    {"Cfg..ConnectLib", "ProgramID ConnString HelpFile LogFile UseInitial"},
    {"Cfg..CfgMergeFields", "DatabaseName TableName FieldName MergeType Include"},
    {"Cfg..SHAREDINI", "VariableGroup VariableId VariableValue UniqueKey"},
    {"Cfg..CFGAGNCY",
     "ORG_ABBREV ORG ORG_STATEA PRIMARY ORG_COUNTY ORG_STATE ORG_HEAD ORG_TITLE ORG_ADD ORG_CITY ORG_ZIP "
     "ORG_MADD "
     "ORG_MCITY ORG_MSTATE ORG_MZIP ORG_PHONE ORI UNIQUEKEY Pop_Served ServerKey"},
    {"Cfg..CFGLOGO", "AGENCY AgencyLogo"},
    {"Cfg..AREACODE", "AREACODE"},
    {"Cfg..CFGRACE", "RACE FBI_KEYLINK"},
    {"Cfg..CFGRACE_FBI", "RACE_ID FBI_RACECODE"},
    {"Cfg..CFGGEND", "GENDER"},
    {"Cfg..CFGGEND_FBI", "UNIQUEKEY"},
    {"Cfg..CFGSTATE", "CODE DESCRIPT"},
    {"Cfg..VEHCLR", "CODE DESCRIPT"},
    {"Cfg..CFGINTEL",
     "I_OTHER01 I_OTHER02 I_OTHER03 I_OTHER04 I_OTHER05 I_OTHER06 I_OTHER07 I_OTHER08 I_OTHER09 I_OTHER10 "
     "I_OTHER11 "
     "I_OTHER12"},
    {"Cfg..CfgBusinessType", "UniqueKey Description FK_BUsinessTypeStandard Enabled"},
    {"Cfg..CfgBusinessTypeStandard", "UniqueKey"},
    {"Cfg..CFGDivisions", "DIVISION UNIQUEKEY"},
    {"Cfg..CfgServer", "UniqueKey"},
    {"Cfg..CfgNextNumber", "TYPE"},
    {"Cfg..CfgCourtTypes", "UniqueKey CourtDesc CourtCode Include"},
    {"CFG..CfgPropertyType", "UniqueKey LastModified ModifiedBy"},
    {"Cfg..CFGUNIT", "ORG_ABBREV ORG_UNIT GEO_PRIMARY_AREA"},
    {"Cfg..CfgSpecialTrackingChoices", "Description UniqueKey Include Category"},
    {"Cfg..CFGGNXTN", "UNIQUEKEY"},
    {"Cfg..CFGRANK", "RANK"},
    {"Cfg..CFGPUNIT", "UNITPOS"},
    {"Cfg..CFGPOSIT", "POSITION"},
    {"Cfg..CFGHAIR", "CODE"},
    {"Cfg..CFGHAIR_FBI", "FBI_HAIRCODE"},
    {"Cfg..CFGEYES", "CODE"},
    {"Cfg..CFGEYES_FBI", "FBI_EYESCODE"},
    {"Cfg..GANGCFG", "NAME"},
    {"Cfg..NCICCODE", "DESCRIPT"},
    {"Cfg..VEHSTYLE", "BODYSTYLE"},
    {"Cfg..CfgChoices", "GroupID Priority LongDescr"},
    {"Cfg..CfgAGNCYAPP", "Description Type"},
    {"Cfg..CFGIBRS", "UNIQUEKEY"},
    {"Cfg..CfgTerminateReason", "Description"},
    {"Cfg..CFGSTATES", "State"},
    {"CAD..vwqv_CfgGeoAreaNames",
     "GEO_PRIMARY_NAME GEO_LAW_SUB1_NAME GEO_LAW_SUB2_NAME GEO_LAW_SUB3_NAME GEO_FIRE_SUB1_NAME "
     "GEO_FIRE_SUB2_NAME "
     "GEO_FIRE_SUB3_NAME GEO_EMS_SUB1_NAME GEO_EMS_SUB2_NAME GEO_EMS_SUB3_NAME UniqueKey"},
    {"CAD..CFG_PGEO", "GEO_PRIMARY_AREA"},
    {"CAD..CADGEO", "STREET"},
    {"EmpMast.dbo.Users",
     "UserName PerNo WindowsUserName UseWindowsAuthentication EncryptedPassword PwdLastChanged PwdChangeNow"},
    {"EmpMast.dbo.EmpMast",
     "PERNO SSN FNAME MNAME LNAME UNIT RANK NAME EMPID BADGE_NUMBER Office_No PrimaryAgency CallNo Hide "
     "IsApparatus "
     "Agency UNIQUEKEY TITLE DIVISION"},
    {"EmpMast..SavedSearches", "UniqueKey ProgramName PerNo SearchName SearchState SearchSummary"},
    {"EmpMast.dbo.CFG_EMPMAST_ID_TYPE", "Description"},
    {"EmpMast..CfgEmpMastHistType", "UniqueKey"},
    {"EmpMast..CfgEmpMastHistFields", "UniqueKey"},
    {"UserAccess..AccessV4", "PerNo Suite Module Section Level UNIQUEKEY"},
    {"DozizeDedozOdovov..CfgLookups", "UniqueKey LookupName EntryFromLookUpOnly"},
    {"DozizeDedozOdovov..CfgLookupChoices", "UniqueKey UniqueFKey SortOrder Enabled"},
    {"DozizeDedozOdovov..CfgLookupChoiceDetails", "UniqueFKey SortOrder Enabled"},
    {"DozizeDedozOdovov.dbo.CfgStates", "Abbreviation Name SortOrder"},
    {"MCT_WEB..PAGE_GTW", "GATEWAY"},
    {"MCT_WEB..PAGE_TXQ", "UniqueKey"},
    {"OFFENSE..CfgSolvabilityQuestions", "UniqueKey"},
};

QStringList ColumnNames(TSqlSession& session, const QString& table) {
    const auto result = session.Execute(QStringLiteral("SELECT TOP 0 * FROM ") + table);
    QStringList names;
    for (const TColumnInfo& column : result->Columns())
        names.append(column.Name.toUpper());
    return names;
}

TEST(SiteSchemaTest, CarriesEveryTableAndColumnTheProgramNames) {
    const auto session = TTestSite::Shared().Open(QStringLiteral("Cfg"));
    for (const TTableColumns& expected : ProgramTables) {
        SCOPED_TRACE(expected.Table);
        const QStringList columns = ColumnNames(*session, QString::fromLatin1(expected.Table));
        for (const QString& column : QString::fromLatin1(expected.Columns).split(u' '))
            EXPECT_TRUE(columns.contains(column.toUpper())) << column.toStdString();
    }
    // The merge log takes its thirteen values by position.
    EXPECT_EQ(ColumnNames(*session, QStringLiteral("VAZ..ZudAruvuLog")).size(), 13);
}

TEST(SiteSchemaTest, EveryTableHasAUniqueKeyOf22Characters) {
    for (const QString& database : SiteDatabaseNames()) {
        const QString owner = database.section(u'.', 0, 0);
        const QString schema = database.contains(u'.') ? database.section(u'.', 1) + u'.' : QString();
        const auto tables = TTestSite::Shared().Rows(
            owner, QStringLiteral(
                       "SELECT name FROM %1sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'")
                       .arg(schema));
        ASSERT_FALSE(tables.empty()) << database.toStdString();
        for (const QStringList& table : tables) {
            const auto key = TTestSite::Shared().Rows(
                owner,
                QStringLiteral("SELECT type FROM %1pragma_table_info('%2') WHERE UPPER(name) = 'UNIQUEKEY'")
                    .arg(schema, table[0]));
            ASSERT_EQ(key.size(), 1u) << database.toStdString() << '.' << table[0].toStdString();
            EXPECT_EQ(key[0][0].toUpper(), QStringLiteral("VARCHAR(22)")) << table[0].toStdString();
        }
    }
}

TEST(SiteSchemaTest, TextIgnoresCaseAndDatesMustBeDayNumbers) {
    const auto site = TTestSite::Shared().Copy();
    const auto session = site->Open(QStringLiteral("MNI"));
    const QString someName =
        site->Rows(QStringLiteral("MNI"), QStringLiteral("SELECT TOP 1 LNAME FROM MNI"))[0][0];
    const auto matches = session->Execute(
        QStringLiteral("SELECT COUNT(*) FROM MNI WHERE LNAME = '%1'").arg(someName.toLower()));
    ASSERT_TRUE(matches->Next());
    EXPECT_GT(matches->Value(0).toInt(), 0);

    session->Execute(QStringLiteral(
        "INSERT INTO MNI_LOG (MNINO, [DATE], UNIQUEKEY) VALUES ('A', '2024-06-30T00:00:00.000', 'k1')"));
    EXPECT_THROW(session->Execute(QStringLiteral(
                     "INSERT INTO MNI_LOG (MNINO, [DATE], UNIQUEKEY) VALUES ('A', '6/30/2024', 'k2')")),
                 EDatabaseError);
    const auto stored = session->Execute(QStringLiteral("SELECT [DATE] FROM MNI_LOG WHERE UNIQUEKEY = 'k1'"));
    ASSERT_TRUE(stored->Next());
    EXPECT_EQ(stored->Value(0).toDateTime().date(), QDate(2024, 6, 30));
}

TEST(SiteSchemaTest, TextKeepsToItsDeclaredLength) {
    const auto site = TTestSite::Shared().Copy();
    const auto session = site->Open(QStringLiteral("MNI"));
    try {
        session->Execute(QStringLiteral(
            "UPDATE MNI SET SSN = '123-45-67890' WHERE ECSOID = (SELECT MIN(ECSOID) FROM MNI)"));
        ADD_FAILURE() << "twelve characters went into VARCHAR(11)";
    } catch (const EDatabaseError& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("String or binary data would be truncated."));
        EXPECT_EQ(error.NativeError(), 8152);
    }
    EXPECT_TRUE(
        site->Rows(QStringLiteral("MNI"), QStringLiteral("SELECT ECSOID FROM MNI WHERE LEN(SSN) > 11"))
            .empty());
}

TEST(SiteSchemaTest, EveryDatabaseFileKeepsARollbackJournalAndTempdbAWriteAheadLog) {
    const QDir folder(QDir(TTestSite::Shared().Folder()).filePath(QStringLiteral("db")));
    const QStringList files = folder.entryList({QStringLiteral("*.sqlite")});
    EXPECT_EQ(files.size(), SiteDatabaseNames().size() + 1);  // and tempdb
    for (const QString& file : files) {
        TSqliteConnection connection(folder.filePath(file), false);
        TSqliteStatement mode(connection, QStringLiteral("PRAGMA journal_mode"));
        ASSERT_TRUE(mode.Step());
        EXPECT_EQ(mode.Value(0).toString(),
                  file == u"tempdb.sqlite" ? QStringLiteral("wal") : QStringLiteral("delete"))
            << file.toStdString();
    }
}

TEST(SiteSchemaTest, DuplicatesQueriesFindTheirIndexes) {
    const struct {
        const char* Database;
        QString Query;
        const char* Index;
    } queries[] = {
        {"MNI", DuplicatesQueries::Persons, "MNI_Duplicates"},
        {"MBI", DuplicatesQueries::Businesses + DuplicatesQueries::BusinessOrder, "MBI_Duplicates"},
        {"VAZ", DuplicatesQueries::Vehicles, "Vehicle_Duplicates"},
        {"VAZ", DuplicatesQueries::Vessels, "Vessel_Duplicates"}};
    for (const auto& query : queries) {
        SCOPED_TRACE(query.Index);
        QStringList plan;
        for (const QStringList& step : TTestSite::Shared().Rows(
                 QString::fromLatin1(query.Database), QStringLiteral("EXPLAIN QUERY PLAN ") + query.Query))
            plan.append(step.last());
        // Both sides of the join go through the index: no table is read whole for every row.
        EXPECT_GE(
            plan.filter(QStringLiteral("USING INDEX %1").arg(QLatin1String(query.Index))).size() +
                plan.filter(QStringLiteral("USING COVERING INDEX %1").arg(QLatin1String(query.Index))).size(),
            2)
            << plan.join(u'\n').toStdString();
    }
}

// Searches read the index of the column they filter on: LIKE with a prefix through the range
// the translator adds, equality in the collation the index has.
TEST(SiteSchemaTest, SearchesFindTheirIndexes) {
    const struct {
        const char* Database;
        const char* Query;
        const char* Index;
    } searches[] = {
        {"MNI", "SELECT ECSOID FROM MNI WHERE LNAME LIKE 'smi%'", "MNI_Names"},
        {"MNI",
         "SELECT MNI.ECSOID FROM MNI, MNI_AKA WHERE MNI_AKA.ECSOID = MNI.ECSOID AND MNI_AKA.LNAME LIKE "
         "N'O''B%'",
         "MNI_AKA_Names"},
        {"MNI", "SELECT ECSOID FROM MNI WHERE SSN LIKE '123-4%'", "MNI_SSN"},
        {"MNI", "SELECT UniqueKey FROM MNI WHERE ECSOID = 'zcso20mni000017'", "MNI_ECSOID"},
        {"MBI", "SELECT ECSOBID FROM MBI WHERE Business LIKE 'ac%'", "MBI_Business"},
        {"VAZ", "SELECT MVINo FROM MasterIndexes.Vehicle WHERE RegistrationTag LIKE 'abc%'",
         "Vehicle_Duplicates"},
    };
    for (const auto& search : searches) {
        SCOPED_TRACE(search.Query);
        QStringList plan;
        for (const QStringList& step : TTestSite::Shared().Rows(
                 QString::fromLatin1(search.Database),
                 QStringLiteral("EXPLAIN QUERY PLAN ") + QString::fromUtf8(search.Query)))
            plan.append(step.last());
        EXPECT_FALSE(plan.filter(QStringLiteral("INDEX %1 ").arg(QLatin1String(search.Index))).isEmpty())
            << plan.join(u'\n').toStdString();
    }
}

}  // namespace
