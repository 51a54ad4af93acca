// Every rewrite of the T-SQL translator, as a table of T-SQL in and SQLite out.

#include "data/QvErrors.h"
#include "data/embedded/SqliteConnection.h"
#include "data/embedded/TsqlTranslator.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

class TsqlTranslatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"Cfg", "MNI", "VAZ", "VAZ.MasterIndexes", "OFFENSE", "tempdb"}) {
            QFile file(FFolder.filePath(QString::fromLatin1(name) + QStringLiteral(".sqlite")));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        FCatalog = TSiteCatalog::Scan(FFolder.path());
    }

    std::vector<TTranslatedStatement> Translate(const QString& tsql,
                                                const QString& database = QStringLiteral("MNI")) {
        return TTsqlTranslator(FCatalog, database).Translate(tsql);
    }

    // The one statement's SQLite text, with runs of blanks folded.
    QString Sqlite(const QString& tsql, const QString& database = QStringLiteral("MNI")) {
        const auto statements = Translate(tsql, database);
        EXPECT_EQ(statements.size(), 1u);
        return statements.empty() ? QString() : statements.front().Sql.simplified();
    }

    QTemporaryDir FFolder;
    TSiteCatalog FCatalog;
};

struct TRewriteCase {
    const char* Name;
    const char* Database;
    const char* Tsql;
    const char* Sqlite;
};

TEST_F(TsqlTranslatorTest, RewritesEachConstruct) {
    const TRewriteCase cases[] = {
        {"table hint", "MNI", "SELECT * FROM MNI (READUNCOMMITTED) WHERE ECSOID = 'X'",
         "SELECT * FROM MNI WHERE ECSOID = 'X'"},
        {"WITH hint", "Cfg", "SELECT [Name] FROM EmpMast WITH (NOLOCK) WHERE PerNo = :PerNo",
         "SELECT [Name] FROM EmpMast WHERE PerNo = :PerNo"},
        {"db..table in the current database", "MNI",
         "UPDATE MNI..MNI_ADD SET ECSOID = 'A' WHERE ECSOID = 'B'",
         "UPDATE MNI_ADD SET ECSOID = 'A' WHERE ECSOID = 'B'"},
        {"db..table elsewhere", "MNI", "UPDATE OFFENSE..Suspect SET MNINo = 'A' WHERE MNINo = 'B'",
         "UPDATE \"OFFENSE\".Suspect SET MNINo = 'A' WHERE MNINo = 'B'"},
        {"db.dbo.table", "MNI", "SELECT * FROM Cfg.dbo.CFGAGNCY", "SELECT * FROM \"Cfg\".CFGAGNCY"},
        {"dbo.table", "Cfg", "SELECT TOP 1 PerNo FROM dbo.Users", "SELECT PerNo FROM Users LIMIT 1"},
        {"schema.table of the current database", "VAZ", "SELECT TOP 1000 * FROM MasterIndexes.Vehicle",
         "SELECT * FROM \"VAZ.MasterIndexes\".Vehicle LIMIT 1000"},
        {"db.schema.table", "MNI", "DELETE FROM VAZ.MasterIndexes.VehiclePerson WHERE PersonKey = :OldKey",
         "DELETE FROM \"VAZ.MasterIndexes\".VehiclePerson WHERE PersonKey = :OldKey"},
        {"schema.table.column", "VAZ",
         "SELECT * FROM MasterIndexes.Vehicle WHERE MasterIndexes.Vehicle.MVINo IN ('1')",
         "SELECT * FROM \"VAZ.MasterIndexes\".Vehicle WHERE \"VAZ.MasterIndexes\".Vehicle.MVINo IN ('1')"},
        {"comma-separated FROM list", "MNI", "SELECT MNI.ECSOID FROM MNI, MNI_AKA, VAZ..SpecialTracking st",
         "SELECT MNI.ECSOID FROM MNI, MNI_AKA, \"VAZ\".SpecialTracking st"},
        {"join", "MNI",
         "SELECT PersonKey FROM VAZ.MasterIndexes.VehiclePerson JOIN VAZ.MasterIndexes.Vehicle ON "
         "Vehicle.UniqueKey = VehicleKey",
         "SELECT PersonKey FROM \"VAZ.MasterIndexes\".VehiclePerson JOIN \"VAZ.MasterIndexes\".Vehicle ON "
         "Vehicle.UniqueKey = VehicleKey"},
        {"function owner prefix", "MNI", "SELECT CFG.dbo.JustTheDate(IsNull([From], 0)) FROM MNI_OCCU",
         "SELECT JustTheDate(IFNULL([From], 0) COLLATE CI_AS) FROM MNI_OCCU"},
        {"TOP in a subquery", "Cfg", "SELECT * FROM (SELECT TOP 5 PerNo FROM Users ORDER BY PerNo) t",
         "SELECT * FROM (SELECT PerNo FROM Users ORDER BY PerNo LIMIT 5) t"},
        {"DISTINCT TOP", "MNI", "SELECT DISTINCT TOP (10) LNAME FROM MNI",
         "SELECT DISTINCT LNAME FROM MNI LIMIT (10)"},
        {"TOP over a UNION", "MNI",
         "SELECT TOP 1000 * FROM (SELECT ECSOID FROM MNI UNION SELECT ECSOID FROM MNI_AKA) TEMP_TABLE ORDER "
         "BY ECSOID",
         "SELECT * FROM (SELECT ECSOID FROM MNI UNION SELECT ECSOID FROM MNI_AKA) TEMP_TABLE ORDER BY ECSOID "
         "LIMIT 1000"},
        {"= ANY", "MNI", "SELECT * FROM MNI WHERE (/*MNI_AKA*/ECSOID = ANY (SELECT ECSOID FROM MNI_AKA))",
         "SELECT * FROM MNI WHERE (/*MNI_AKA*/ECSOID IN (SELECT ECSOID FROM MNI_AKA))"},
        {"ISNULL", "MNI", "SELECT ISNULL(M1.LNAME, '') AS LNAME FROM MNI M1",
         "SELECT IFNULL(M1.LNAME, '') COLLATE CI_AS AS LNAME FROM MNI M1"},
        {"LEFT and RIGHT are functions, not joins", "MNI",
         "SELECT LEFT(LNAME, 1) FROM MNI LEFT JOIN MNI_AKA ON MNI_AKA.ECSOID = MNI.ECSOID",
         "SELECT \"LEFT\"(LNAME, 1) COLLATE CI_AS FROM MNI LEFT JOIN MNI_AKA ON MNI_AKA.ECSOID = MNI.ECSOID"},
        {"alias = expression", "Cfg", "SELECT CallNo = NULL, [Name] = '<Remove Officer>', PerNo FROM EmpMast",
         "SELECT NULL AS CallNo, '<Remove Officer>' AS [Name], PerNo FROM EmpMast"},
        {"alias = expression as the last item", "Cfg", "SELECT Agency = 'x' FROM EmpMast ORDER BY Agency",
         "SELECT 'x' AS Agency FROM EmpMast ORDER BY Agency"},
        {"alias = expression before ORDER BY", "Cfg", "SELECT PerNo, Agency = 'x' ORDER BY Agency",
         "SELECT PerNo, 'x' AS Agency ORDER BY Agency"},
        {"@@ROWCOUNT", "Cfg", "SELECT @@ROWCOUNT AS Successful", "SELECT changes() AS Successful"},
        {"date parts", "MNI", "SELECT DATEADD(dd, DATEDIFF(dd, 0, GETDATE()), 0)",
         "SELECT DATEADD('dd', DATEDIFF('dd', 0, GETDATE()), 0)"},
        {"ISO literal", "MNI", "SELECT * FROM MNI WHERE DOB < '1900-01-02T12:00:00.000'",
         "SELECT * FROM MNI WHERE DOB < 1.5"},
        {"ISO literal after a comment", "VAZ",
         "SELECT * FROM Registration WHERE /*Vehicle*/ RegistrationDate >= '2000-01-01T00:00:00.000'",
         "SELECT * FROM Registration WHERE /*Vehicle*/ RegistrationDate >= 36524"},
        {"ISO literal after nested comments", "MNI",
         "SELECT * FROM MNI WHERE /* a /* b */ c */ DOB < '1900-01-02T12:00:00.000' -- "
         "'1900-01-03T00:00:00.000'",
         "SELECT * FROM MNI WHERE /* a /* b */ c */ DOB < 1.5 -- '1900-01-03T00:00:00.000'"},
        {"other date text stays text", "MNI", "SELECT * FROM MNI WHERE DOB < '01/02/1900'",
         "SELECT * FROM MNI WHERE DOB < '01/02/1900'"},
        {"national string", "MNI", "SELECT N'O''Brien'", "SELECT 'O''Brien'"},
        {"FOR XML AUTO", "VAZ",
         "INSERT INTO VAZ..ZudAruvuLog SELECT GETDATE(), (SELECT LName, FName FROM MNI..MNI AS MergeComment "
         "WHERE "
         "ECSOID = 'X' FOR XML AUTO), 'k'",
         "INSERT INTO ZudAruvuLog SELECT GETDATE(), (SELECT group_concat('<MergeComment' || CASE WHEN LName "
         "IS NULL "
         "THEN '' ELSE ' LName=\"' || qv_xml_attr(LName) || '\"' END || CASE WHEN FName IS NULL THEN '' ELSE "
         "' "
         "FName=\"' || qv_xml_attr(FName) || '\"' END || '/>', '') FROM \"MNI\".MNI AS MergeComment WHERE "
         "ECSOID = "
         "'X' ), 'k'"},
        {"ORDER BY a name of the select list", "VAZ",
         "SELECT Vehicle.MVINo, Vehicle.[Year] FROM (SELECT [Year] FROM MasterIndexes.Vehicle) Duplicates "
         "JOIN "
         "MasterIndexes.Vehicle ON Vehicle.Year = Duplicates.Year ORDER BY [Year] DESC, MVINo",
         "SELECT Vehicle.MVINo, Vehicle.[Year] FROM (SELECT [Year] FROM \"VAZ.MasterIndexes\".Vehicle) "
         "Duplicates JOIN "
         "\"VAZ.MasterIndexes\".Vehicle ON Vehicle.Year = Duplicates.Year ORDER BY Vehicle.[Year] DESC, "
         "Vehicle.MVINo"},
        {"ORDER BY an alias stays", "MNI",
         "SELECT M1.LNAME, M2.ECSOID AS LNAME2 FROM MNI M1, MNI M2 ORDER BY LNAME2",
         "SELECT M1.LNAME, M2.ECSOID AS LNAME2 FROM MNI M1, MNI M2 ORDER BY LNAME2"},
        {"quoted names and strings untouched", "MNI", "SELECT [FROM], 'MNI..X (NOLOCK) TOP 1' FROM MNI",
         "SELECT [FROM], 'MNI..X (NOLOCK) TOP 1' FROM MNI"},
    };
    for (const TRewriteCase& rewrite : cases) {
        SCOPED_TRACE(rewrite.Name);
        EXPECT_EQ(Sqlite(QString::fromUtf8(rewrite.Tsql), QString::fromUtf8(rewrite.Database)).toStdString(),
                  rewrite.Sqlite);
    }
}

TEST_F(TsqlTranslatorTest, ClassifiesCallsNoOpsBatchesAndTempTables) {
    const auto call = Translate(QStringLiteral(
        "{:RETURN_VALUE = CALL qvsp_GetNextNumber;1(:NumberType, :Agency, :ServerKey, :NextNumber)}"));
    ASSERT_EQ(call.size(), 1u);
    EXPECT_EQ(call[0].Kind, TTranslatedStatement::TKind::Call);
    EXPECT_EQ(call[0].Routine, QStringLiteral("qvsp_GetNextNumber"));
    EXPECT_EQ(call[0].ReturnParameter, QStringLiteral("RETURN_VALUE"));
    EXPECT_EQ(call[0].Arguments, QStringList({"NumberType", "Agency", "ServerKey", "NextNumber"}));

    EXPECT_EQ(Translate(QStringLiteral("SET CONTEXT_INFO 0x0123456789ABCDEF0123456789ABCDEF"))[0].Kind,
              TTranslatedStatement::TKind::NoOp);

    const auto batch =
        Translate(QStringLiteral("UPDATE Users SET PwdChangeNow = 0 WHERE UserName = :UserName; "
                                 "SELECT @@ROWCOUNT AS Successful"),
                  QStringLiteral("Cfg"));
    ASSERT_EQ(batch.size(), 2u);
    EXPECT_EQ(batch[1].Sql, QStringLiteral("SELECT changes() AS Successful"));

    const auto create =
        Translate(QStringLiteral("CREATE TABLE [tempdb].[dbo].[##LOCK-MNI.MNI.0aZ{|](  DatabaseName "
                                 "VARCHAR(30),  TimeLocked   DateTime)"));
    ASSERT_EQ(create.size(), 1u);
    EXPECT_EQ(create[0].Kind, TTranslatedStatement::TKind::TempTable);
    EXPECT_EQ(create[0].TempAction, TTranslatedStatement::TTempAction::Create);
    EXPECT_EQ(create[0].TempTable, QStringLiteral("##LOCK-MNI.MNI.0aZ{|"));
    EXPECT_EQ(
        create[0].Sql.simplified(),
        QStringLiteral(
            "CREATE TABLE \"qv_TempTable\"( DatabaseName VARCHAR(30) COLLATE CI_AS CHECK (CASE WHEN "
            "length(DatabaseName) > 30 THEN qv_fits(DatabaseName, 30) ELSE 1 END), TimeLocked DateTime "
            "CHECK (typeof(TimeLocked) = 'real' OR typeof(TimeLocked) = 'integer' OR TimeLocked IS NULL))"));
    EXPECT_EQ(Translate(QStringLiteral("DROP TABLE [tempdb].[dbo].[##LOCK-X]"))[0].TempAction,
              TTranslatedStatement::TTempAction::Drop);
    // Every lock's statements share one translation, each with its own table.
    TTsqlTranslator translator(FCatalog, QStringLiteral("MNI"));
    for (const char* table : {"##LOCK-A", "##LOCK-B"}) {
        const auto read = translator.Translate(
            QStringLiteral("SELECT * FROM [tempdb].[dbo].[%1]").arg(QLatin1String(table)));
        EXPECT_EQ(read[0].TempTable, QLatin1String(table));
        EXPECT_EQ(read[0].Sql, QStringLiteral("SELECT * FROM \"qv_TempTable\""));
    }
}

TEST_F(TsqlTranslatorTest, RefusesWhatItCannotTranslateByName) {
    const struct {
        const char* Tsql;
        const char* Named;
    } cases[] = {
        {"SELECT * FROM MNI CROSS APPLY fn(1)", "APPLY"},
        {"DECLARE @x INT", "DECLARE"},
        {"SELECT @x", "@x"},
        {"SELECT TOP 10 PERCENT * FROM MNI", "PERCENT"},
        {"SELECT * FROM srv.MNI.dbo.MNI", "srv.MNI.dbo.MNI"},
        {"SELECT * FROM #work", "#work"},
        {"SELECT TOP 5 ECSOID FROM MNI UNION SELECT ECSOID FROM MNI_AKA", "UNION"},
        {"SELECT * FROM Nowhere..T", "Nowhere"},
        {"SELECT * FROM Elsewhere.T", "Elsewhere"},
        {"SELECT * FROM MNI WHERE CONTAINS(LNAME, 'x')", "CONTAINS"},
        {"SET ANSI_NULLS ON", "ANSI_NULLS"},
        {"SELECT * FROM [tempdb].[dbo].[##LOCK-X], MNI", "tempdb"},
        {"SET NOCOUNT ON UPDATE MNI SET LNAME = 'x'", "SET NOCOUNT ON UPDATE"},
        {"SELECT CAST(LNAME AS VARCHAR(10) FROM MNI", "parenthesis is not closed"},
        {"SELECT 1 + (2", "parenthesis is not closed"},
        {"SELECT ) + 1", "Incorrect syntax near ')'"},
        {"SELECT ISNULL(LNAME, 'x' FROM MNI", "parenthesis is not closed"},
        {"SELECT COALESCE(LNAME", "parenthesis is not closed"},
        {"ISNULL(", "parenthesis is not closed"},
        {"SELECT 1) FROM MNI WHERE (1 = 1", "Incorrect syntax near ')'"},
    };
    for (const auto& refused : cases) {
        SCOPED_TRACE(refused.Tsql);
        try {
            Translate(QString::fromUtf8(refused.Tsql));
            ADD_FAILURE() << "translated";
        } catch (const EDatabaseError& error) {
            EXPECT_TRUE(error.Message().contains(QString::fromUtf8(refused.Named))) << error.what();
        }
    }
}

TEST_F(TsqlTranslatorTest, LimitsTheSizeAndNestingOfWhatItTakes) {
    const auto refusal = [&](const QString& tsql) {
        try {
            Translate(tsql);
        } catch (const EDatabaseError& error) {
            return QStringLiteral("%1 %2").arg(error.NativeError()).arg(error.Message());
        }
        return QString();
    };
    const int deepest = TTsqlTranslator::DeepestNesting;
    const auto nested = [](int depth) {
        return QStringLiteral("SELECT ") + QString(depth, u'(') + u'1' + QString(depth, u')');
    };
    const auto chain = [](int terms) {
        return QStringLiteral("SELECT ") + QStringList(terms, QStringLiteral("LNAME")).join(u'+') +
               QStringLiteral(" FROM MNI");
    };
    EXPECT_EQ(refusal(nested(deepest)), QString());
    EXPECT_TRUE(refusal(nested(deepest + 1))
                    .startsWith(QStringLiteral("191 Some part of your SQL statement is nested too deeply")));
    EXPECT_EQ(refusal(chain(deepest + 1)), QString());
    EXPECT_TRUE(refusal(chain(deepest + 2)).startsWith(QStringLiteral("191 ")));
    EXPECT_TRUE(refusal(chain(16000)).startsWith(QStringLiteral("191 ")));
    // Separate items and separate expressions each have their own chain.
    EXPECT_EQ(
        refusal(QStringLiteral("SELECT ") + QStringList(60, QStringLiteral("LNAME + FNAME")).join(u',') +
                QStringLiteral(" FROM MNI")),
        QString());
    const QString longest =
        QStringLiteral("SELECT '") + QString(TTsqlTranslator::LongestText - 10, u'x') + u'\'';
    EXPECT_EQ(refusal(longest), QString());
    EXPECT_TRUE(refusal(longest + QStringLiteral("           ")).contains(QStringLiteral("longer than")));
}

// Run below the session, so that these statements, which the independent T-SQL check does not
// parse, stay out of the statement trace.
TEST_F(TsqlTranslatorTest, DeleteTopAndUpdateTopChangeAsManyRowsAsAsked) {
    TSqliteConnection mni(FFolder.filePath(QStringLiteral("MNI.sqlite")), false);
    mni.Exec(
        QStringLiteral("CREATE TABLE MNI_LOG (MNINO TEXT, LOG_ACTION TEXT); INSERT INTO MNI_LOG VALUES "
                       "('P1', 'a'), ('P1', 'b'), ('P1', 'c'), ('P2', 'd')"));
    const auto run = [&](const char* tsql) {
        mni.Exec(Sqlite(QString::fromLatin1(tsql)));
        return sqlite3_changes(mni.Handle());
    };
    EXPECT_EQ(run("DELETE TOP (2) FROM MNI_LOG WHERE MNINO = 'P1'"), 2);
    EXPECT_EQ(run("UPDATE TOP (1) MNI_LOG SET LOG_ACTION = 'x'"), 1);
    EXPECT_EQ(run("DELETE TOP (5) MNI_LOG"), 1 + 1);
}

}  // namespace
