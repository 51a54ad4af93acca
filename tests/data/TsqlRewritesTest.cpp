// The translator's rewrite steps one by one, each as a table of T-SQL in and SQLite out
// (the whole pipeline is TsqlTranslatorTest's).

#include "data/QvErrors.h"
#include "data/embedded/SqlServerCollation.h"
#include "data/embedded/TsqlRewrites.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

// The declared types of a few columns, as a site would give them.
class TFixedColumnTypes : public IColumnTypes {
public:
    QString DeclaredType(const QString& database, const QString& table,
                         const QString& column) const override {
        static const std::map<QString, QString> types = {{"MNI.MNI.DOB", "DATETIME"},
                                                         {"MNI.MNI.LNAME", "VARCHAR(20)"},
                                                         {"MNI.MNI.WEIGHT", "SMALLINT"},
                                                         {"MNI.MNI.ECSOID", "VARCHAR(15)"},
                                                         {"MNI.MNI_AKA.LNAME", "VARCHAR(20)"}};
        const auto type = types.find((database + u'.' + table + u'.' + column).toUpper());
        return type == types.end() ? QString() : type->second;
    }
};

struct TStepCase {
    std::string Tsql;
    std::string Sqlite;
};

class TsqlRewritesTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"MNI", "VAZ", "VAZ.MasterIndexes", "OFFENSE", "tempdb"}) {
            QFile file(FFolder.filePath(QString::fromLatin1(name) + QStringLiteral(".sqlite")));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        FCatalog = TSiteCatalog::Scan(FFolder.path());
    }

    // The statement after the steps, with runs of blanks folded.
    QString Rewrite(std::initializer_list<TRewriteStep> steps, const std::string& tsql) {
        TTsqlStatement statement(TokenizeSql(QString::fromStdString(tsql)), FCatalog, FDatabase, FTypes);
        for (const TRewriteStep step : steps)
            step(statement);
        return JoinTokens(statement.Tokens).simplified();
    }

    void ExpectAll(std::initializer_list<TRewriteStep> steps, std::initializer_list<TStepCase> cases) {
        for (const TStepCase& c : cases)
            EXPECT_EQ(Rewrite(steps, c.Tsql).toStdString(), c.Sqlite) << c.Tsql;
    }

    // The message of the failure the steps end in, or "" when they succeed.
    std::string Refusal(std::initializer_list<TRewriteStep> steps, const char* tsql) {
        try {
            Rewrite(steps, tsql);
        } catch (const EDatabaseError& error) {
            return error.what();
        }
        return {};
    }

    QTemporaryDir FFolder;
    TSiteCatalog FCatalog;
    const QString FDatabase = QStringLiteral("MNI");
    TFixedColumnTypes FTypes;
};

TEST_F(TsqlRewritesTest, DeclareColumnsGivesTextTheCollationAndLengthChecksAndDatesTheirCheck) {
    ExpectAll(
        {DeclareColumns},
        {{"CREATE TABLE T (A VARCHAR(20) NOT NULL, B INT)",
          "CREATE TABLE T (A VARCHAR(20) COLLATE CI_AS NOT NULL CHECK (CASE WHEN length(A) > 20 THEN "
          "qv_fits(A, "
          "20) ELSE 1 END), B INT)"},
         {"CREATE TABLE T ([From] DATETIME, C TEXT COLLATE BINARY)",
          "CREATE TABLE T ([From] DATETIME CHECK (typeof([From]) = 'real' OR typeof([From]) = 'integer' OR "
          "[From] "
          "IS NULL), C TEXT COLLATE BINARY)"},
         {"CREATE TABLE T (K NCHAR(2), M VARCHAR(MAX), D DATE NOT NULL DEFAULT 0, PRIMARY KEY (K))",
          "CREATE TABLE T (K NCHAR(2) COLLATE CI_AS CHECK (CASE WHEN length(K) > 2 THEN qv_fits(K, 2) ELSE 1 "
          "END), M VARCHAR(MAX) COLLATE CI_AS, D DATE NOT NULL DEFAULT 0 CHECK (typeof(D) = 'real' OR "
          "typeof(D) = 'integer' OR D IS NULL), PRIMARY KEY (K))"},
         {"SELECT CAST(x AS VARCHAR(5)) FROM T", "SELECT CAST(x AS VARCHAR(5)) FROM T"}});
}

TEST_F(TsqlRewritesTest, RemoveHintsTakesOutTableAndQueryHintsOnly) {
    ExpectAll(
        {RemoveHints},
        {{"SELECT * FROM MNI (READUNCOMMITTED) WHERE ECSOID = 'X'", "SELECT * FROM MNI WHERE ECSOID = 'X'"},
         {"SELECT * FROM MNI WITH (NOLOCK, INDEX(0)) WHERE 1 = 1", "SELECT * FROM MNI WHERE 1 = 1"},
         {"SELECT * FROM MNI m WITH (INDEX = MNI_Names, FORCESEEK) JOIN MNI_AKA a WITH (NOLOCK) ON 1 = 1",
          "SELECT * FROM MNI m JOIN MNI_AKA a ON 1 = 1"},
         {"SELECT * FROM MNI OPTION (RECOMPILE, MAXDOP 1)", "SELECT * FROM MNI"},
         {"SELECT GETDATE() FROM MNI WHERE ECSOID IN ('NOLOCK') AND x IN (NOLOCK_ID)",
          "SELECT GETDATE() FROM MNI WHERE ECSOID IN ('NOLOCK') AND x IN (NOLOCK_ID)"}});
    EXPECT_NE(Refusal({RemoveHints}, "SELECT * FROM MNI WITH (NOLOCK, FASTFIRSTROW)").find("FASTFIRSTROW"),
              std::string::npos);
}

TEST_F(TsqlRewritesTest, TopOfWritesBecomesARowIdSubquery) {
    ExpectAll(
        {RewriteTopOfWrites},
        {{"DELETE TOP (1) FROM MNI_LOG WHERE MNINO = 'P1'",
          "DELETE FROM MNI_LOG WHERE rowid IN (SELECT rowid FROM MNI_LOG WHERE MNINO = 'P1' LIMIT (1))"},
         {"DELETE TOP (:Count) OFFENSE..Suspect",
          "DELETE FROM OFFENSE..Suspect WHERE rowid IN (SELECT rowid FROM "
          "OFFENSE..Suspect LIMIT (:Count))"},
         {"DELETE MNI_LOG WHERE MNINO = 'P1'", "DELETE FROM MNI_LOG WHERE MNINO = 'P1'"},
         {"UPDATE TOP (2) MNI SET LNAME = 'X' WHERE SEX = 'M'",
          "UPDATE MNI SET LNAME = 'X' WHERE rowid IN (SELECT rowid FROM MNI WHERE SEX = 'M' LIMIT (2))"},
         {"UPDATE MNI SET LNAME = 'X'", "UPDATE MNI SET LNAME = 'X'"}});
    for (const char* refused :
         {"DELETE TOP (1) m FROM MNI m JOIN MNI_AKA a ON a.ECSOID = m.ECSOID",
          "UPDATE TOP (1) MNI SET LNAME = a.LNAME FROM MNI_AKA a", "DELETE TOP (10) PERCENT FROM MNI",
          "INSERT TOP (1) INTO MNI_LOG SELECT * FROM MNI_LOG"})
        EXPECT_FALSE(Refusal({RewriteTopOfWrites}, refused).empty()) << refused;
}

TEST_F(TsqlRewritesTest, ResolveNamesRecordsTheTablesAndTheirAliases) {
    TTsqlStatement statement(TokenizeSql(QStringLiteral("SELECT 1 FROM MNI M1 JOIN VAZ.MasterIndexes.Vehicle "
                                                        "AS v ON 1 = 1 JOIN OFFENSE..Suspect ON 1 = 1 "
                                                        "WHERE M1.ECSOID IN (SELECT ECSOID FROM MNI_AKA)")),
                             FCatalog, FDatabase, FTypes);
    ResolveNames(statement);
    std::vector<std::string> tables;
    for (const TTableSource& table : statement.Tables)
        tables.push_back((table.Database + u'.' + table.Table + u'/' + table.Alias).toStdString());
    EXPECT_EQ(tables, (std::vector<std::string>{"MNI.MNI/M1", "VAZ.MasterIndexes.Vehicle/v",
                                                "OFFENSE.Suspect/", "MNI.MNI_AKA/"}));
}

TEST_F(TsqlRewritesTest, ConversionsTakeTheStyleAndTheOperandsType) {
    ExpectAll(
        {ResolveNames, RewriteConversions},
        {{"SELECT CAST(DOB AS varchar) FROM MNI",
          "SELECT qv_convert_text(DOB, 'varchar', 0, 'DATETIME') FROM MNI"},
         {"SELECT CONVERT(varchar(10), M1.DOB, 101) FROM MNI M1",
          "SELECT qv_convert_text(M1.DOB, 'varchar(10)', 101, 'DATETIME') FROM MNI M1"},
         {"SELECT CAST(ISNULL(WEIGHT, 0) AS char(3)), CONVERT(nvarchar(30), GETDATE(), 126) FROM MNI",
          "SELECT qv_convert_text(ISNULL(WEIGHT, 0), 'char(3)', 0, 'SMALLINT'), qv_convert_text(GETDATE(), "
          "'nvarchar(30)', 126, 'DATETIME') FROM MNI"},
         {"SELECT CAST(CAST(LNAME AS varchar(3)) AS varchar(2)) FROM MNI",
          "SELECT qv_convert_text(qv_convert_text(LNAME, 'varchar(3)', 0, 'VARCHAR(20)'), 'varchar(2)', 0, "
          "'varchar(3)') FROM MNI"},
         {"SELECT CAST(x + 1 AS varchar(5)) FROM T",
          "SELECT qv_convert_text(x + 1, 'varchar(5)', 0, '') FROM T"},
         {"SELECT CONVERT(datetime, '02/01/2000', 103), CAST('12' AS int), CAST(1.5 AS decimal(5, 2))",
          "SELECT qv_convert_datetime('02/01/2000', 'datetime', 103), qv_convert_number('12', 'int'), "
          "qv_convert_number(1.5, 'decimal(5, 2)')"}});
    EXPECT_NE(
        Refusal({RewriteConversions}, "SELECT CAST(x AS uniqueidentifier)").find("CAST to uniqueidentifier"),
        std::string::npos);
    EXPECT_NE(Refusal({RewriteConversions}, "SELECT CONVERT(varchar, x, @style)").find("style"),
              std::string::npos);
}

TEST_F(TsqlRewritesTest, FunctionsAreCalledAsSqliteNamesThem) {
    ExpectAll({RewriteFunctions},
              {{"SELECT ISNULL(a, ''), IsNull(b, 0)", "SELECT IFNULL(a, ''), IFNULL(b, 0)"},
               {"SELECT LEFT(a, 1), RIGHT(a, 2) FROM t LEFT JOIN u ON 1 = 1",
                "SELECT \"LEFT\"(a, 1), \"RIGHT\"(a, 2) FROM t LEFT JOIN u ON 1 = 1"},
               {"SELECT DATEADD(dd, 1, x), DATENAME(month, x), DATEPART(iso_week, x)",
                "SELECT DATEADD('dd', 1, x), DATENAME('month', x), DATEPART('iso_week', x)"},
               {"SELECT @@ROWCOUNT, CURRENT_TIMESTAMP", "SELECT changes(), GETDATE()"}});
}

TEST_F(TsqlRewritesTest, PlusBecomesOneCallPerOperatorWithItsOperandsAsSqlServerBindsThem) {
    ExpectAll({RewritePlus},
              {{"SELECT a + b", "SELECT qv_plus(a, b)"},
               {"SELECT LNAME + ', ' + FNAME AS Name FROM MNI",
                "SELECT qv_plus(qv_plus(LNAME, ', '), FNAME) AS Name FROM MNI"},
               {"SELECT a - b + c * d", "SELECT qv_plus(a - b, c * d)"},
               {"SELECT -a + b, +1", "SELECT qv_plus(-a, b), +1"},
               {"SELECT ISNULL(M1.LNAME, '') + CASE WHEN x = 1 THEN 'a' ELSE 'b' END FROM MNI M1",
                "SELECT qv_plus(ISNULL(M1.LNAME, ''), CASE WHEN x = 1 THEN 'a' ELSE 'b' END) FROM MNI M1"},
               {"WHERE (a + b) * 2 > c AND x = \"MNI\".MNI.y + 1",
                "WHERE (qv_plus(a, b)) * 2 > c AND x = qv_plus(\"MNI\".MNI.y, 1)"},
               {"SELECT a COLLATE Latin1_General_CI_AS + 'x'",
                "SELECT qv_plus(a COLLATE Latin1_General_CI_AS, 'x')"},
               {"CREATE TABLE T (A INT DEFAULT (1 + 2))", "CREATE TABLE T (A INT DEFAULT (1 + 2))"}});
    EXPECT_NE(Refusal({RewritePlus}, "UPDATE T SET a += 1").find("+="), std::string::npos);
}

TEST_F(TsqlRewritesTest, TextComparedWithoutAColumnGetsTheCollation) {
    ExpectAll(
        {RewriteFunctions, CollateTextExpressions},
        {{"SELECT 1 WHERE 'ABC' = 'abc '", "SELECT 1 WHERE 'ABC' COLLATE CI_AS = 'abc ' COLLATE CI_AS"},
         {"SELECT 1 FROM MNI WHERE LNAME = 'x' AND 'y' <> M1.FNAME AND WEIGHT > '1'",
          "SELECT 1 FROM MNI WHERE LNAME = 'x' AND 'y' <> M1.FNAME AND WEIGHT > '1'"},
         {"SELECT ISNULL(LNAME, '') AS L FROM MNI WHERE UPPER(LNAME) = 'X' AND LNAME IN ('a', 'b')",
          "SELECT IFNULL(LNAME, '') COLLATE CI_AS AS L FROM MNI WHERE UPPER(LNAME) COLLATE CI_AS = 'X' "
          "COLLATE "
          "CI_AS AND LNAME IN ('a', 'b')"},
         {"SELECT 1 WHERE x COLLATE SQL_Latin1_General_CP1_CI_AS = 'a'",
          "SELECT 1 WHERE x COLLATE CI_AS = 'a'"},
         {"SELECT qv_plus(a, 'b') WHERE qv_plus(a, 'b') = 'ab'",
          "SELECT qv_plus(a, 'b') COLLATE CI_AS WHERE qv_plus(a, 'b') COLLATE CI_AS = 'ab' COLLATE CI_AS"}});
    EXPECT_NE(Refusal({CollateTextExpressions}, "SELECT 1 WHERE x COLLATE Latin1_General_CS_AS = 'a'")
                  .find("COLLATE Latin1_General_CS_AS"),
              std::string::npos);
}

TEST_F(TsqlRewritesTest, LikeOnATextColumnGetsTheRangeOfItsPrefix) {
    const std::string end = LikeRangeEnd().toStdString();
    ExpectAll(
        {ResolveNames, AddLikeRanges},
        {{"SELECT 1 FROM MNI WHERE LNAME LIKE 'SMI%'",
          "SELECT 1 FROM MNI WHERE (LNAME LIKE 'SMI%' AND LNAME >= 'SMI' COLLATE CI_AS AND LNAME < 'SMI" +
              end + "' COLLATE CI_AS)"},
         {"SELECT 1 FROM MNI m, MNI_AKA a WHERE /*MNI_AKA*/a.LNAME LIKE N'O''B_' ESCAPE '!'",
          "SELECT 1 FROM MNI m, MNI_AKA a WHERE /*MNI_AKA*/(a.LNAME LIKE 'O''B_' ESCAPE '!' AND a.LNAME >= "
          "'O''B' "
          "COLLATE CI_AS AND a.LNAME < 'O''B" +
              end + "' COLLATE CI_AS)"},
         {"SELECT 1 FROM MNI WHERE ECSOID LIKE 'A!%B%' ESCAPE '!'",
          "SELECT 1 FROM MNI WHERE (ECSOID LIKE 'A!%B%' ESCAPE '!' AND ECSOID >= 'A%B' COLLATE CI_AS AND "
          "ECSOID < "
          "'A%B" +
              end + "' COLLATE CI_AS)"}});
    // No range: a pattern that starts with a wildcard, NOT LIKE, a number column, an expression, no known
    // type.
    ExpectAll({ResolveNames, AddLikeRanges},
              {{"SELECT 1 FROM MNI WHERE LNAME LIKE '%SMI' OR LNAME LIKE '[S]MI%'",
                "SELECT 1 FROM MNI WHERE LNAME LIKE '%SMI' OR LNAME LIKE '[S]MI%'"},
               {"SELECT 1 FROM MNI WHERE LNAME NOT LIKE N'SMI%' AND WEIGHT LIKE '1%'",
                "SELECT 1 FROM MNI WHERE LNAME NOT LIKE 'SMI%' AND WEIGHT LIKE '1%'"},
               {"SELECT 1 FROM MNI WHERE UPPER(LNAME) LIKE 'S%' AND x.LNAME LIKE 'S%'",
                "SELECT 1 FROM MNI WHERE UPPER(LNAME) LIKE 'S%' AND x.LNAME LIKE 'S%'"}});
}

}  // namespace
