// Each kind of statement the program sends, run on the embedded backend against a
// small schema of this test's own, with the results checked.

#include "data/QvErrors.h"
#include "data/QvMSAccess.h"
#include "data/QvSQLDatabase.h"
#include "data/SqlDateTime.h"
#include "data/embedded/EmbeddedRoutines.h"
#include "tests/support/TestDatabases.h"

#include <gtest/gtest.h>

namespace {

const char* const PersonSchema = R"(
CREATE TABLE MNI (ECSOID VARCHAR(15) COLLATE NOCASE, MNINO VARCHAR(15) COLLATE NOCASE,
  LNAME VARCHAR(20) COLLATE NOCASE, FNAME VARCHAR(15) COLLATE NOCASE, MNAME VARCHAR(15) COLLATE NOCASE,
  TITLE VARCHAR(5) COLLATE NOCASE, RACE VARCHAR(1) COLLATE NOCASE, SEX VARCHAR(1) COLLATE NOCASE, DOB DATETIME,
  APPROX_AGE VARCHAR(5) COLLATE NOCASE, HAIR VARCHAR(3), HEIGHT VARCHAR(6), EYES VARCHAR(3), WEIGHT INT,
  SSN VARCHAR(11), B_COUNTY VARCHAR(20), FBI VARCHAR(10), IDNO VARCHAR(15), IDSTATE VARCHAR(2), OCA VARCHAR(15),
  CREATED DATETIME, UNIQUEKEY VARCHAR(22) COLLATE NOCASE);
INSERT INTO MNI VALUES
 ('P1','P1','SMITH','JOHN','A',NULL,'W','M',25000,NULL,'BRO','5''11"','BLU',180,NULL,NULL,NULL,NULL,NULL,NULL,40000,'k1'),
 ('P2','P2','smith','john','a',NULL,'W','M',25000,NULL,'BRO','5''11"','BLU',0,NULL,NULL,NULL,NULL,NULL,NULL,40100,'k2'),
 ('P3','P3','SMITH','','A',NULL,'W','M',25000,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,40200,'k3'),
 ('P4','P4','JONES','MARY',NULL,NULL,'B','F',NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,40300,'k4'),
 ('P5','P5','JONES','MARY',NULL,NULL,'B','F',NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,40400,'k5'),
 ('P6','P6','O''BRIEN','ANN',NULL,NULL,'W','F',26000,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,40500,'k6'),
 ('P7','P7','O''BRIEN','ANN',NULL,NULL,'W','F',26000,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,40600,'k7');
CREATE TABLE MNI_AKA (ECSOID VARCHAR(15) COLLATE NOCASE, LNAME VARCHAR(20) COLLATE NOCASE,
  FNAME VARCHAR(15) COLLATE NOCASE, MNAME VARCHAR(15) COLLATE NOCASE, UNIQUEKEY VARCHAR(22));
INSERT INTO MNI_AKA VALUES ('P4','SMITHSON','MARY',NULL,'a1');
CREATE TABLE MNI_ADD (ECSOID VARCHAR(15) COLLATE NOCASE, CurrentAdd BIT, [From] DATETIME, [To] DATETIME,
  VerifyAdd BIT, [DATE] DATETIME, UniqueKey VARCHAR(22) COLLATE NOCASE);
CREATE TABLE MNI_PHONE (MNINo VARCHAR(15) COLLATE NOCASE, PhoneType INT, PrimaryNumber BIT, [From] DATETIME,
  [To] DATETIME, [DATE] DATETIME, UniqueKey VARCHAR(22) COLLATE NOCASE);
CREATE TABLE MNI_OCCU (ECSOID VARCHAR(15) COLLATE NOCASE, Business VARCHAR(30), [From] DATETIME, [To] DATETIME,
  UniqueKey VARCHAR(22));
CREATE TABLE MNI_LOG (MNINO VARCHAR(15), OLD_MNINO VARCHAR(15), USERNAME VARCHAR(30), DATE DATETIME,
  TIME DATETIME, LNAME VARCHAR(20), FNAME VARCHAR(15), MNAME VARCHAR(15), TITLE VARCHAR(5), DOB DATETIME,
  RACE VARCHAR(1), SEX VARCHAR(1), LOG_ACTION VARCHAR(30), UNIQUEKEY VARCHAR(22));
)";

const char* const VazSchema = R"(
CREATE TABLE ZudAruvuLog (LogDate DATETIME, UserName VARCHAR(30), ErrCode INT, ErrMessage TEXT, CallStack TEXT,
  ModuleName VARCHAR(30), TableName VARCHAR(100), FieldName VARCHAR(100), ReportNo VARCHAR(15),
  OldReportNo VARCHAR(15), CurrentDatabase VARCHAR(30), Comment TEXT, UniqueKey VARCHAR(22));
)";

const char* const MasterIndexesSchema = R"(
CREATE TABLE Vehicle (MVINo VARCHAR(15) COLLATE NOCASE, RegistrationTag VARCHAR(10) COLLATE NOCASE,
  RegistrationState VARCHAR(2) COLLATE NOCASE, Make VARCHAR(15) COLLATE NOCASE, Model VARCHAR(15) COLLATE NOCASE,
  [Year] VARCHAR(4) COLLATE NOCASE, UniqueKey VARCHAR(22) COLLATE NOCASE);
INSERT INTO Vehicle VALUES ('V1','ABC123','FL','FORD','F150','2010','v1'), ('V2','abc123','FL','FORD','F150','2010','v2'),
  ('V3','XYZ9','GA','HONDA','CIVIC','','v3'), ('V4','XYZ9','GA','HONDA','CIVIC','','v4');
CREATE TABLE Vessel (MHINo VARCHAR(15) COLLATE NOCASE, RegistrationNumber VARCHAR(15) COLLATE NOCASE,
  RegistrationState VARCHAR(2) COLLATE NOCASE, Make VARCHAR(15) COLLATE NOCASE, VesselType VARCHAR(15) COLLATE NOCASE,
  [Year] VARCHAR(4) COLLATE NOCASE, UniqueKey VARCHAR(22) COLLATE NOCASE);
INSERT INTO Vessel VALUES ('H1','FL1234AB','FL','BAYLINER','RUNABOUT','1999','h1'),
  ('H2','FL1234AB','FL','BAYLINER','RUNABOUT','1999','h2'), ('H3',NULL,'FL','BAYLINER','RUNABOUT','1999','h3'),
  ('H4',NULL,'FL','BAYLINER','RUNABOUT','1999','h4');
CREATE TABLE VehiclePerson (VehicleKey VARCHAR(22) COLLATE NOCASE, PersonKey VARCHAR(22) COLLATE NOCASE,
  UniqueKey VARCHAR(22));
INSERT INTO VehiclePerson VALUES ('v1','k1','l1'), ('v1','k2','l2'), ('v3','k2','l3');
)";

const char* const BusinessSchema = R"(
CREATE TABLE MBI (ECSOBID VARCHAR(15) COLLATE NOCASE, Business VARCHAR(30) COLLATE NOCASE,
  HouseNu VARCHAR(6) COLLATE NOCASE, Street VARCHAR(30) COLLATE NOCASE, Quad VARCHAR(2) COLLATE NOCASE,
  HouseSU VARCHAR(5) COLLATE NOCASE, City VARCHAR(18) COLLATE NOCASE, [State] VARCHAR(2) COLLATE NOCASE,
  Zip VARCHAR(10) COLLATE NOCASE, Active BIT, FK_BusinessType VARCHAR(22) COLLATE NOCASE,
  UniqueKey VARCHAR(22) COLLATE NOCASE);
INSERT INTO MBI VALUES ('B1','ACME',NULL,NULL,NULL,NULL,NULL,NULL,NULL,1,'t','b1'),
  ('B2','Acme',NULL,NULL,NULL,NULL,NULL,NULL,NULL,0,'t','b2'), ('B3','',NULL,NULL,NULL,NULL,NULL,NULL,NULL,1,'t','b3'),
  ('B4','',NULL,NULL,NULL,NULL,NULL,NULL,NULL,1,'t','b4');
)";

const char* const OffenseSchema = R"(
CREATE TABLE Suspect (MNINo VARCHAR(15) COLLATE NOCASE, UniqueKey VARCHAR(22));
INSERT INTO Suspect VALUES ('P2','s1'), ('P2','s2'), ('P3','s3');
)";

const char* const EmployeeSchema = R"(
CREATE TABLE Users (USERNAME VARCHAR(15) COLLATE NOCASE, PerNo VARCHAR(15), UniqueKey VARCHAR(22));
CREATE TABLE EmpMast (CallNo VARCHAR(10) COLLATE NOCASE, [Name] VARCHAR(40) COLLATE NOCASE,
  PerNo VARCHAR(15) COLLATE NOCASE, Unit VARCHAR(10), Agency VARCHAR(4), Hide BIT, IsApparatus BIT,
  UniqueKey VARCHAR(22));
INSERT INTO EmpMast VALUES ('  12 ','DOE, JANE','E1','PATROL','SO',0,NULL,'e1'), ('13','HIDDEN','E2','X','SO',1,0,'e2');
)";

QString PersonDuplicatesQuery() {
    QStringList columns;
    for (const char* name : {"ECSOID", "LNAME", "FNAME", "MNAME", "RACE", "SEX"})
        columns.append(QStringLiteral("ISNULL(M1.%1, '') AS %1").arg(QLatin1String(name)));
    columns << "M1.DOB"
            << "M1.APPROX_AGE"
            << "M1.HAIR"
            << "M1.HEIGHT"
            << "M1.EYES"
            << "M1.[WEIGHT]"
            << "M1.SSN"
            << "M1.B_COUNTY"
            << "M1.FBI"
            << "M1.IDNO"
            << "M1.IDSTATE"
            << "M1.OCA"
            << "M1.CREATED";
    QStringList join{"M2.UNIQUEKEY <> M1.UNIQUEKEY"};
    for (const char* name : {"LNAME", "FNAME", "MNAME", "RACE", "SEX"})
        join.append(QStringLiteral("ISNULL(M1.%1, '') = ISNULL(M2.%1, '')").arg(QLatin1String(name)));
    join << "ISNULL(M1.DOB, 0) = ISNULL(M2.DOB, 0)"
         << "NOT (M1.DOB IS NULL)";
    return QStringLiteral("SELECT DISTINCT ") + columns.join(QStringLiteral(", ")) +
           QStringLiteral("\nFROM MNI M1 (READUNCOMMITTED) INNER JOIN MNI M2 (READUNCOMMITTED) ON ") +
           join.join(QStringLiteral(" AND ")) +
           QStringLiteral(
               "\nWHERE ISNULL(M1.LNAME, '') <> '' AND ISNULL(M1.FNAME, '') <> '' AND ISNULL(M1.SEX, '') "
               "<> '' AND ISNULL(M1.RACE, '') <> '' AND ISNULL(M1.DOB, 0) <> 0") +
           QStringLiteral(
               "\nORDER BY \r\nIsNull(M1.LNAME, ''), IsNull(M1.FNAME, ''), IsNull(M1.MNAME, ''), M1.DOB, "
               "IsNull(M1.SEX, ''), IsNull(M1.RACE, ''), M1.CREATED");
}

QString BusinessDuplicatesQuery(bool autoMerge) {
    QStringList columns;
    QStringList join{"m2.UNIQUEKEY <> m1.UNIQUEKEY"};
    for (const char* name :
         {"ECSOBID", "Business", "HouseNu", "Street", "Quad", "HouseSU", "City", "[State]", "Zip"}) {
        const QString column = QLatin1String(name);
        columns.append(QStringLiteral("ISNULL(m1.%1, '') AS %1").arg(column));
        if (column != u"ECSOBID")
            join.append(QStringLiteral("ISNULL(m1.%1, '') = ISNULL(m2.%1, '')").arg(column));
    }
    return QStringLiteral("SELECT DISTINCT ") + columns.join(QStringLiteral(", ")) +
           QStringLiteral("\nFROM MBI m1 (READUNCOMMITTED) INNER JOIN MBI m2 (READUNCOMMITTED) ON ") +
           join.join(QStringLiteral(" AND ")) + QStringLiteral("\nWHERE ISNULL(m1.Business, '') <> '' ") +
           (autoMerge ? QStringLiteral("\n AND m1.Active = m2.Active  AND ISNULL(m1.FK_BusinessType, '') = "
                                       "ISNULL(m2.FK_BusinessType, '') ")
                      : QString()) +
           QStringLiteral(
               "\nORDER BY IsNull(m1.Business, ''), IsNull(m1.HouseNu, ''), IsNull(m1.Street, ''),  "
               "IsNull(m1.Quad, ''), IsNull(m1.HouseSU, ''), IsNull(m1.City, ''), IsNull(m1.[State], ''), "
               "IsNull(m1.Zip, ''), IsNull(m1.ECSOBID, '') DESC");
}

QString MasterIndexDuplicatesQuery(const QString& table, const QString& key, const QStringList& compared) {
    QStringList nonBlank;
    QStringList joined;
    QStringList selected;
    for (const QString& column : compared) {
        nonBlank.append(QStringLiteral("ISNULL(%1, '') <> ''").arg(column));
        joined.append(QStringLiteral("%1.%2 = Duplicates.%2").arg(table, column));
        selected.append(table + u'.' + column);
    }
    return QStringLiteral(
               "SELECT %1.%2, %3\nFROM (SELECT %4 FROM MasterIndexes.%1\n WHERE %5\n GROUP BY %4\n "
               "HAVING COUNT(*) > 1) Duplicates\nJOIN MasterIndexes.%1\n ON %6\nORDER BY %4")
        .arg(table, key, selected.join(QStringLiteral(", ")), compared.join(QStringLiteral(", ")),
             nonBlank.join(QStringLiteral(" AND ")), joined.join(QStringLiteral("\n AND ")));
}

class EmbeddedStatementsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The site's own functions come through the routine hook.
        TEmbeddedRoutines::RegisterFunction(
            {QStringLiteral("JustTheDate"), 1, true, {}, [](TEmbeddedDatabase&, const QVariantList& args) {
                 return args[0].isNull() ? QVariant() : QVariant(std::floor(args[0].toDouble()));
             }});
        TEmbeddedRoutines::RegisterFunction(
            {QStringLiteral("fnqv_AgeOnDate"), 2, true, {}, [](TEmbeddedDatabase&, const QVariantList& args) {
                 return args[0].isNull()
                            ? QVariant()
                            : QVariant(static_cast<int>((args[1].toDouble() - args[0].toDouble()) / 365.25));
             }});
        TEmbeddedRoutines::RegisterFunction(
            {QStringLiteral("fnqv_IsJuvenile2"), 4, true, {}, [](TEmbeddedDatabase&, const QVariantList&) {
                 return QVariant(0);
             }});
    }

    void SetUp() override {
        FDatabases.Run(QStringLiteral("MNI"), QString::fromUtf8(PersonSchema));
        FDatabases.Run(QStringLiteral("VAZ"), QString::fromUtf8(VazSchema));
        FDatabases.Run(QStringLiteral("VAZ.MasterIndexes"), QString::fromUtf8(MasterIndexesSchema));
        FDatabases.Run(QStringLiteral("MBI"), QString::fromUtf8(BusinessSchema));
        FDatabases.Run(QStringLiteral("OFFENSE"), QString::fromUtf8(OffenseSchema));
        FDatabases.Run(QStringLiteral("EmpMast"), QString::fromUtf8(EmployeeSchema));
        FDatabases.Run(QStringLiteral("Cfg"), QStringLiteral("SELECT 1"));
    }

    // The rows of a query as text, one row per entry with the values joined by "|".
    QStringList Rows(TQvSQLDatabase& connection, const QString& sql, const QVariantList& values = {}) {
        TQvMSQuery query;
        query.SetConnection(&connection);
        query.SetSQLText(sql);
        for (int i = 0; i < values.size(); ++i)
            query.Params()[i].Value = values[i];
        query.Open();
        QStringList rows;
        for (; !query.Eof(); query.Next()) {
            QStringList row;
            for (int field = 0; field < query.FieldCount(); ++field)
                row.append(query.Fields(field).AsString());
            rows.append(row.join(u'|'));
        }
        return rows;
    }

    QStringList Column(TQvSQLDatabase& connection, const QString& sql, const QVariantList& values = {}) {
        QStringList result;
        for (const QString& row : Rows(connection, sql, values))
            result.append(row.section(u'|', 0, 0));
        return result;
    }

    TTestDatabases FDatabases;
};

TEST_F(EmbeddedStatementsTest, DuplicatesQueriesOfTheFourRecordTypes) {
    auto mni = FDatabases.Connect(QStringLiteral("MNI"));
    // Names compare without regard to case; a blank first name and a missing birth date never group.
    EXPECT_EQ(Column(*mni, PersonDuplicatesQuery()), QStringList({"P6", "P7", "P1", "P2"}));

    auto mbi = FDatabases.Connect(QStringLiteral("MBI"));
    EXPECT_EQ(Column(*mbi, BusinessDuplicatesQuery(false)), QStringList({"B2", "B1"}));
    EXPECT_TRUE(Column(*mbi, BusinessDuplicatesQuery(true)).isEmpty())
        << "an inactive partner must not group";

    auto vaz = FDatabases.Connect(QStringLiteral("VAZ"));
    EXPECT_EQ(Column(*vaz, MasterIndexDuplicatesQuery(
                               QStringLiteral("Vehicle"), QStringLiteral("MVINo"),
                               {"RegistrationTag", "RegistrationState", "Make", "Model", "[Year]"}))
                  .size(),
              2);
    EXPECT_EQ(Column(*vaz, MasterIndexDuplicatesQuery(
                               QStringLiteral("Vessel"), QStringLiteral("MHINo"),
                               {"RegistrationNumber", "RegistrationState", "Make", "VesselType", "[Year]"})),
              QStringList({"H1", "H2"}));
}

TEST_F(EmbeddedStatementsTest, FindReplaceAndThreePartUpdates) {
    auto mni = FDatabases.Connect(QStringLiteral("MNI"));
    EXPECT_EQ(mni->ExecSQL(QStringLiteral("UPDATE OFFENSE..Suspect SET MNINo = 'P1' WHERE MNINo = 'P2'")), 2);
    EXPECT_EQ(Column(*mni, QStringLiteral("SELECT MNINo FROM OFFENSE..Suspect ORDER BY UniqueKey")),
              QStringList({"P1", "P1", "P3"}));

    const QString moveLinks = QStringLiteral(
        "UPDATE VAZ.MasterIndexes.VehiclePerson\n  SET PersonKey = :NewKey\n  WHERE PersonKey = :OldKey\n"
        "  AND VehicleKey NOT IN (SELECT VehicleKey\n  FROM VAZ.MasterIndexes.VehiclePerson\n"
        "  WHERE PersonKey = :NewKey)");
    EXPECT_EQ(mni->ExecSQL(moveLinks, {QStringLiteral("k1"), QStringLiteral("k2")}), 1);
    mni->ExecSQL(QStringLiteral("DELETE FROM VAZ.MasterIndexes.VehiclePerson WHERE PersonKey = :OldKey"),
                 {QStringLiteral("k2")});
    EXPECT_EQ(
        Rows(*mni,
             QStringLiteral(
                 "SELECT VehicleKey, PersonKey FROM VAZ.MasterIndexes.VehiclePerson ORDER BY VehicleKey")),
        QStringList({"v1|k1", "v3|k1"}));
}

TEST_F(EmbeddedStatementsTest, MergeLogAndPersonLogRows) {
    auto mni = FDatabases.Connect(QStringLiteral("MNI"));
    mni->ExecSQL(
        QStringLiteral("INSERT INTO VAZ..ZudAruvuLog SELECT GETDATE(), 'ADMIN', 0, '', '', 'MNI', 'MNI_ADD', "
                       "'ECSOID', 'P1', 'P6', "
                       "'MNI', (SELECT LName, FName, MName FROM  MNI..MNI AS MergeComment WHERE  ECSOID = "
                       "'P6' FOR XML AUTO), 'log1' "));
    EXPECT_EQ(Column(*mni, QStringLiteral("SELECT Comment FROM VAZ..ZudAruvuLog")),
              QStringList({"<MergeComment LName=\"O&apos;BRIEN\" FName=\"ANN\"/>"}));

    const QDateTime before = QDateTime::currentDateTime();
    mni->ExecSQL(
        QStringLiteral(
            "INSERT INTO MNI_LOG(MNINO, OLD_MNINO, USERNAME, DATE, TIME, LNAME,   FNAME, MNAME, TITLE, DOB, "
            "RACE, "
            "SEX, LOG_ACTION, UNIQUEKEY) SELECT :MniNo, :OldMniNo, :UserName,   DATEADD(dd, DATEDIFF(dd, 0, "
            "GETDATE()), 0),   GETDATE() - DATEADD(dd, DATEDIFF(dd, 0, GETDATE()), 0),   :LName, :FName, "
            ":MName, "
            ":Title, :DOB, :Race, :Sex, :LogAction, :UniqueKey"),
        {QStringLiteral("P1"), QStringLiteral("P6"), QStringLiteral("ADMIN"), QStringLiteral("O'BRIEN"),
         QStringLiteral("ANN"), QVariant(), QVariant(), ZeroDateTime(), QStringLiteral("W"),
         QStringLiteral("F"), QStringLiteral("Merged Record"), QStringLiteral("u1")});
    TQvMSQuery log;
    log.SetConnection(mni.get());
    log.SetSQLText(QStringLiteral("SELECT [DATE], [TIME], DOB, LOG_ACTION FROM MNI_LOG"));
    log.Open();
    EXPECT_EQ(log.FieldByName(QStringLiteral("DATE")).AsDateTime(), QDateTime(before.date(), QTime(0, 0)));
    EXPECT_EQ(log.FieldByName(QStringLiteral("TIME")).AsDateTime().date(), QDate(1900, 1, 1));
    EXPECT_GE(log.FieldByName(QStringLiteral("TIME")).AsDateTime().time().addSecs(1), before.time());
    EXPECT_EQ(log.FieldByName(QStringLiteral("DOB")).AsDateTime(), ZeroDateTime());
    EXPECT_EQ(log.FieldByName(QStringLiteral("LOG_ACTION")).AsString(), QStringLiteral("Merged Record"));
}

TEST_F(EmbeddedStatementsTest, PersonSearches) {
    auto mni = FDatabases.Connect(QStringLiteral("MNI"));
    const QString columns = QStringLiteral(
        " MNI.ECSOID, UPPER(MNI.LNAME) AS LNAME, UPPER(MNI.FNAME) AS FNAME, UPPER(MNI.MNAME) AS MNAME, "
        "UPPER(MNI.TITLE) AS TITLE, MNI.DOB, \r\n ISNULL(CAST(cfg.dbo.fnqv_AgeOnDate(MNI.DOB, GETDATE()) AS "
        "varchar(5)), "
        "MNI.APPROX_AGE) AS APPROX_AGE, MNI.RACE, MNI.UNIQUEKEY, Cfg.dbo.fnqv_IsJuvenile2(MNI.DOB, "
        "GetDate(), GetDate(), "
        "'General') AS Juv");
    const QString own = QStringLiteral("SELECT \r\n") + columns +
                        QStringLiteral("\r\n\r\nFROM MNI\r\n \r\nWHERE\r\nLNAME LIKE 'SMI%'");
    const QString alias = QStringLiteral("SELECT \r\n") + columns +
                          QStringLiteral(
                              "\r\n\r\nFROM MNI, MNI_AKA\r\n \r\nWHERE\r\nMNI_AKA.ECSOID = MNI.ECSOID AND "
                              "MNI_AKA.LNAME LIKE 'SMI%'");
    const QString union_ = QStringLiteral(
        "SELECT TOP %1 * FROM (%2\r\n UNION \r\n%3) TEMP_TABLE ORDER BY LNAME, FNAME, "
        "MNAME, TITLE, DOB, UNIQUEKEY");
    EXPECT_EQ(Column(*mni, union_.arg(1000).arg(own, alias)), QStringList({"P4", "P3", "P1", "P2"}));
    EXPECT_EQ(Column(*mni, union_.arg(2).arg(own, alias)).size(), 2);

    const QString anyFilter = QStringLiteral(
        "SELECT ECSOID FROM MNI\nWHERE\n((/*MNI_AKA*/ECSOID = ANY (SELECT ECSOID FROM MNI_AKA WHERE ((LNAME "
        "LIKE "
        "'SMITHS%')))))");
    EXPECT_EQ(Column(*mni, anyFilter), QStringList({"P4"}));

    mni->ExecSQL(QStringLiteral(
        "INSERT INTO MNI_OCCU VALUES ('P1', 'ACME', '2020-01-01T00:00:00.000', "
        "'2020-06-01T00:00:00.000', 'o1'), ('P2', 'ACME', '2020-06-02T00:00:00.000', NULL, 'o2')"));
    const QString within = QStringLiteral(
        "SELECT ECSOID FROM MNI_OCCU WHERE (CFG.dbo.JustTheDate(IsNull([From], 0)) <= "
        "CFG.dbo.JustTheDate('%1') AND CFG.dbo.JustTheDate(IsNull([To], GetDate()) + 1) > "
        "CFG.dbo.JustTheDate('%1'))");
    EXPECT_EQ(Column(*mni, within.arg(QStringLiteral("2020-06-01T00:00:00.000"))), QStringList({"P1"}));
    EXPECT_EQ(Column(*mni, within.arg(QStringLiteral("2020-06-02T00:00:00.000"))), QStringList({"P2"}));
}

TEST_F(EmbeddedStatementsTest, CurrentAddressAndPhoneRanking) {
    auto mni = FDatabases.Connect(QStringLiteral("MNI"));
    // Current flag first; then a period that began and whose end lies before its start (2), then a
    // period spanning now (1); then verified; then the newest; ties by the smallest key.
    mni->ExecSQL(QStringLiteral(
        "INSERT INTO MNI_ADD VALUES ('P1', 0, '2000-01-01T00:00:00.000', '2999-01-01T00:00:00.000', 0, "
        "'2001-01-01T00:00:00.000', 'a-spanning'), ('P1', 0, '2000-01-01T00:00:00.000', "
        "'1999-01-01T00:00:00.000', 0, "
        "'2001-01-01T00:00:00.000', 'b-reversed'), ('P1', 0, NULL, NULL, 1, '2005-01-01T00:00:00.000', "
        "'c-verified')"));
    const QString addresses = QStringLiteral(
        "SELECT UniqueKey FROM MNI_ADD WHERE ECSOID = :MNINo ORDER BY CurrentAdd DESC,          CASE WHEN "
        "[From] < "
        "GetDate() AND [To] > GetDate() THEN 1               WHEN [From] < GetDate() AND [To] < [From] THEN "
        "2         "
        "      ELSE 0 END DESC,         VerifyAdd DESC, [DATE] DESC, UniqueKey");
    EXPECT_EQ(Column(*mni, addresses, {QStringLiteral("P1")}),
              QStringList({"b-reversed", "a-spanning", "c-verified"}));

    mni->ExecSQL(
        QStringLiteral("INSERT INTO MNI_PHONE VALUES ('P1', 1, 0, NULL, NULL, '2010-01-01T00:00:00.000', "
                       "'p-new'), ('P1', 1, 1, NULL, NULL, '2000-01-01T00:00:00.000', 'p-primary'), "
                       "('P1', 2, 0, NULL, NULL, NULL, 'p-work')"));
    EXPECT_EQ(Column(*mni, QStringLiteral("SELECT DISTINCT PhoneType FROM MNI_PHONE WHERE MNINo = :MNINo"),
                     {QStringLiteral("P1")}),
              QStringList({"1", "2"}));
    const QString phones = QStringLiteral(
        "SELECT UniqueKey FROM MNI_PHONE WHERE MNINo = :MNINo AND PhoneType = :PhoneType ORDER BY "
        "PrimaryNumber DESC, "
        "         CASE WHEN [From] < GetDate() AND [To] > GetDate() THEN 1               WHEN [From] < "
        "GetDate() AND "
        "[To] < [From] THEN 2               ELSE 0          END DESC, [DATE] DESC, UniqueKey");
    EXPECT_EQ(Column(*mni, phones, {QStringLiteral("P1"), 1}).value(0), QStringLiteral("p-primary"));
}

TEST_F(EmbeddedStatementsTest, EmployeeLookupAndColumnWidth) {
    auto employees = FDatabases.Connect(QStringLiteral("EmpMast"));
    TQvMSQuery query;
    query.SetConnection(employees.get());
    query.SetSQL({"SELECT CallNo = RTrim(LTrim(CallNo)), [Name], PerNo, Unit, Agency",
                  "FROM EmpMast.dbo.EmpMast", "WHERE Hide <> 1", "AND IsNull(IsApparatus, 0) <> 1", "",
                  "&RemoveRecord"});
    query.SetMacro(
        QStringLiteral("RemoveRecord"),
        QStringLiteral("UNION ALL SELECT CallNo = NULL, [Name] = '<Remove Agency Case Officer>', PerNo = "
                       "'<Remove>', Unit = NULL, Agency = NULL"));
    query.Open();
    ASSERT_EQ(query.RecordCount(), 2);
    EXPECT_EQ(query.FieldByName(QStringLiteral("CallNo")).AsString(), QStringLiteral("12"));
    query.Next();
    EXPECT_EQ(query.FieldByName(QStringLiteral("PerNo")).AsString(), QStringLiteral("<Remove>"));

    EXPECT_EQ(
        QueryValue(*employees,
                   QStringLiteral("SELECT COLUMNPROPERTY(OBJECT_ID('USERS'), :Field, 'PRECISION') AS LENGTH"),
                   {QStringLiteral("USERNAME")})
            .toInt(),
        15);
}

TEST_F(EmbeddedStatementsTest, BatchesAndProcedureErrors) {
    auto employees = FDatabases.Connect(QStringLiteral("EmpMast"));
    employees->ExecSQL(QStringLiteral("INSERT INTO Users VALUES ('ADMIN', 'E1', 'u1')"));
    EXPECT_EQ(QueryValue(*employees,
                         QStringLiteral("UPDATE Users SET PerNo = 'E9' WHERE UserName = :UserName; "
                                        "SELECT @@ROWCOUNT AS Successful"),
                         {QStringLiteral("admin")})
                  .toInt(),
              1);
    try {
        employees->ExecSQL(QStringLiteral("{:RETURN_VALUE = CALL qvsp_Missing (:A)}"), {1, 2});
        ADD_FAILURE() << "an unknown procedure ran";
    } catch (const EDatabaseError& error) {
        EXPECT_EQ(error.NativeError(), 2812);
    }
}

}  // namespace
