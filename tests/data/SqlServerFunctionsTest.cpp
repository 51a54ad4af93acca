#include "data/SqlDateTime.h"
#include "data/embedded/SqlServerFunctions.h"

#include <QRegularExpression>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Values as "type value", so that a failing case shows both.
std::string Int(qint64 value) {
    return "integer " + std::to_string(value);
}
std::string Real(double value) {
    return "real " + QString::number(value, 'g', 17).toStdString();
}
std::string Text(const char* value) {
    return "text '" + std::string(value) + "'";
}
const std::string Null = "NULL";

std::string Date(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int ms = 0) {
    return Real(DateTimeToDayNumber(QDateTime(QDate(year, month, day), QTime(hour, minute, second, ms))));
}

struct TCase {
    const char* Expression;
    std::string Expected;
};

struct TErrorCase {
    const char* Expression;
    const char* Message;
};

class TSqlServerFunctionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
        FDb.reset(db);
        RegisterSqlServerFunctions(db);
    }

    void Exec(const char* sql) {
        ASSERT_EQ(sqlite3_exec(FDb.get(), sql, nullptr, nullptr, nullptr), SQLITE_OK)
            << sql << ": " << Error();
    }

    // The first value of the statement's first row, or the error SQLite reports.
    std::string Query(const std::string& sql, const char* field = nullptr) {
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(FDb.get(), sql.c_str(), -1, &raw, nullptr) != SQLITE_OK)
            return Error();
        const std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> statement(raw, sqlite3_finalize);
        if (field)
            sqlite3_bind_text(raw, sqlite3_bind_parameter_index(raw, ":Field"), field, -1, SQLITE_STATIC);
        if (sqlite3_step(raw) != SQLITE_ROW)
            return Error();
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(raw, 0));
        switch (sqlite3_column_type(raw, 0)) {
            case SQLITE_NULL:
                return Null;
            case SQLITE_INTEGER:
                return Int(sqlite3_column_int64(raw, 0));
            case SQLITE_FLOAT:
                return Real(sqlite3_column_double(raw, 0));
            default:
                return Text(text);
        }
    }

    std::string Eval(const char* expression) { return Query(std::string("SELECT ") + expression); }

    void ExpectAll(const std::vector<TCase>& cases) {
        for (const TCase& c : cases)
            EXPECT_EQ(Eval(c.Expression), c.Expected) << c.Expression;
    }

private:
    std::string Error() const { return "error " + std::string(sqlite3_errmsg(FDb.get())); }

    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> FDb{nullptr, sqlite3_close};
};

TEST_F(TSqlServerFunctionsTest, DateDiffCountsBoundariesCrossed) {
    ExpectAll({
        {"DATEDIFF('dd', 0, 1.5)", Int(1)},
        {"DATEDIFF('dd', '2024-01-01 23:59', '2024-01-02 00:01')", Int(1)},
        {"DATEDIFF('DD', '2024-01-02', '2024-01-01')", Int(-1)},
        {"DATEDIFF('yy', '2024-12-31', '2025-01-01')", Int(1)},
        {"DATEDIFF('year', '2024-01-01', '2024-12-31T23:59:59.997')", Int(0)},
        {"DATEDIFF('qq', '2024-03-31', '2024-04-01')", Int(1)},
        {"DATEDIFF('mm', '2024-01-31', '2024-02-01')", Int(1)},
        {"DATEDIFF('wk', '2024-01-06', '2024-01-07')", Int(1)},  // Saturday to Sunday
        {"DATEDIFF('week', '2024-01-07', '2024-01-13')", Int(0)},
        {"DATEDIFF('hh', '2024-01-01 10:59:59', '2024-01-01 11:00:00')", Int(1)},
        {"DATEDIFF('mi', '2024-01-01T10:00:59.999', '2024-01-01T10:01:00.000')", Int(1)},
        {"DATEDIFF('ms', 0, 1)", Int(86400000)},
        // Before day 0 the time of day still runs forward from midnight.
        {"DATEDIFF('hh', -0.5, 0)", Int(12)},
        {"DATEDIFF('dd', -0.25, 0)", Int(1)},
        {"DATEDIFF('dd', NULL, 1)", Null},
    });
}

TEST_F(TSqlServerFunctionsTest, DateAddClampsMonthEndsAndReturnsDayNumbers) {
    ExpectAll({
        {"DATEADD('mm', 1, '2024-01-31')", Date(2024, 2, 29)},
        {"DATEADD('m', 1, '2023-01-31')", Date(2023, 2, 28)},
        {"DATEADD('month', -1, '2024-03-31 10:30')", Date(2024, 2, 29, 10, 30)},
        {"DATEADD('yy', 1, '2024-02-29')", Date(2025, 2, 28)},
        {"DATEADD('qq', 1, '2024-11-30')", Date(2025, 2, 28)},
        {"DATEADD('wk', 1, '2024-01-01')", Date(2024, 1, 8)},
        {"DATEADD('ms', 500, '2024-01-01T00:00:00.000')", Date(2024, 1, 1, 0, 0, 0, 500)},
        {"DATEADD('dd', 1, 0)", Real(1)},
        {"DATEADD('dd', -1, 0)", Real(-1)},
        {"DATEADD('dd', 1.9, 0)", Real(1)},
        {"DATEADD('hh', 36, 0)", Real(1.5)},
        {"DATEADD('mi', 1, NULL)", Null},
    });
}

TEST_F(TSqlServerFunctionsTest, DatePartsFollowSqlServerDefaults) {
    ExpectAll({
        {"DATEPART('dw', '2024-01-07')", Int(1)},  // Sunday
        {"DATEPART('weekday', '2024-01-06')", Int(7)},
        {"DATEPART('wk', '2024-01-06')", Int(1)},
        {"DATEPART('wk', '2024-01-07')", Int(2)},
        {"DATEPART('dy', '2024-12-31')", Int(366)},
        {"DATEPART('qq', '2024-08-15')", Int(3)},
        {"DATEPART('YYYY', '2024-08-15')", Int(2024)},
        {"DATEPART('hh', '2024-01-01T13:14:15.678')", Int(13)},
        {"DATEPART('n', '2024-01-01T13:14:15.678')", Int(14)},
        {"DATEPART('ss', '2024-01-01T13:14:15.678')", Int(15)},
        {"DATEPART('ms', '2024-01-01T13:14:15.678')", Int(678)},
        {"DATEPART('hour', ' 2024-01-01 08:00 ')", Int(8)},
        {"YEAR(0)", Int(1900)},
        {"MONTH(31)", Int(2)},
        {"DAY('2024-02-29')", Int(29)},
        {"YEAR(NULL)", Null},
    });
}

TEST_F(TSqlServerFunctionsTest, TextFunctionsFollowSqlServer) {
    ExpectAll({
        {"LEN('abc  ')", Int(3)},
        {"LEN('  a')", Int(3)},
        {"LEN('äbc ')", Int(3)},
        {"LEN('')", Int(0)},
        {"LEN(12345)", Int(5)},
        {"LEN(NULL)", Null},
        {"DATALENGTH('abc  ')", Int(5)},
        {"DATALENGTH(7)", Int(4)},
        {"DATALENGTH(1.5)", Int(8)},
        {"DATALENGTH(NULL)", Null},
        {"CHARINDEX('b', 'abcb')", Int(2)},
        {"CHARINDEX('b', 'abcb', 3)", Int(4)},
        {"CHARINDEX('B', 'abc')", Int(2)},
        {"CHARINDEX('x', 'abc')", Int(0)},
        {"CHARINDEX('', 'abc')", Int(0)},
        {"CHARINDEX('a', 'abc', -5)", Int(1)},
        {"CHARINDEX('c', 'abc', 9)", Int(0)},
        {"CHARINDEX(NULL, 'abc')", Null},
        {"\"LEFT\"('abcdef', 2)", Text("ab")},
        {"\"LEFT\"('ab', 5)", Text("ab")},
        {"\"LEFT\"('abc', 0)", Text("")},
        {"\"RIGHT\"('abcdef', 2)", Text("ef")},
        {"\"RIGHT\"(NULL, 1)", Null},
        {"SUBSTRING('abcdef', 2, 3)", Text("bcd")},
        {"SUBSTRING('abcdef', 0, 2)", Text("a")},
        {"SUBSTRING('abcdef', -1, 3)", Text("a")},
        {"SUBSTRING('abcdef', -3, 2)", Text("")},
        {"SUBSTRING('abc', 5, 1)", Text("")},
        {"SUBSTRING('abc', 2, 100)", Text("bc")},
        {"SUBSTRING('äöü', 2, 1)", Text("ö")},
        {"REPLICATE('ab', 3)", Text("ababab")},
        {"REPLICATE('ab', 0)", Text("")},
        {"REPLICATE('ab', -1)", Null},
        {"SPACE(3)", Text("   ")},
        {"SPACE(NULL)", Null},
        {"qv_xml_attr('a&b<c>\"d''e')", Text("a&amp;b&lt;c&gt;&quot;d&apos;e")},
        {"qv_xml_attr(12)", Text("12")},
        {"qv_xml_attr(NULL)", Null},
    });
}

TEST_F(TSqlServerFunctionsTest, IsNumericAcceptsPlainNumbersOnly) {
    ExpectAll({
        {"ISNUMERIC('12.5')", Int(1)},
        {"ISNUMERIC(' -3 ')", Int(1)},
        {"ISNUMERIC('1e5')", Int(1)},
        {"ISNUMERIC('.5')", Int(1)},
        {"ISNUMERIC('5.')", Int(1)},
        {"ISNUMERIC(42)", Int(1)},
        {"ISNUMERIC(4.2)", Int(1)},
        {"ISNUMERIC('abc')", Int(0)},
        {"ISNUMERIC('')", Int(0)},
        {"ISNUMERIC('.')", Int(0)},
        {"ISNUMERIC('-')", Int(0)},
        {"ISNUMERIC('1e')", Int(0)},
        {"ISNUMERIC('1.2.3')", Int(0)},
        {"ISNUMERIC(NULL)", Int(0)},
    });
}

// Codes worked out by hand from SQL Server's documented rules.
TEST_F(TSqlServerFunctionsTest, SoundexFollowsSqlServerRules) {
    ExpectAll({
        {"SOUNDEX('Ashcraft')", Text("A261")},  // H between S and C: one code
        {"SOUNDEX('Ashcroft')", Text("A261")},
        {"SOUNDEX('Tymczak')", Text("T522")},  // a vowel between two Ks keeps both
        {"SOUNDEX('Pfister')", Text("P236")},  // F codes like the first letter
        {"SOUNDEX('Honeyman')", Text("H555")},
        {"SOUNDEX('Schwartz')", Text("S632")},
        {"SOUNDEX('Robert')", Text("R163")},
        {"SOUNDEX('Rupert')", Text("R163")},
        {"SOUNDEX('Rubin')", Text("R150")},
        {"SOUNDEX('Smith')", Text("S530")},
        {"SOUNDEX('smythe')", Text("S530")},
        {"SOUNDEX('Gutierrez')", Text("G362")},
        {"SOUNDEX('Jackson')", Text("J250")},
        {"SOUNDEX('washington')", Text("W252")},
        {"SOUNDEX('Lee')", Text("L000")},
        {"SOUNDEX('Lee Smith')", Text("L000")},
        {"SOUNDEX('')", Text("0000")},
        {"SOUNDEX(NULL)", Null},
    });
}

TEST_F(TSqlServerFunctionsTest, BadArgumentsAreSqlErrors) {
    const TErrorCase cases[] = {
        {"DATEADD('fortnight', 1, 0)", "'fortnight' is not a recognized datepart option."},
        {"DATEDIFF('dd', 'yesterday', 0)",
         "Conversion failed when converting date and/or time from character string."},
        {"DATEDIFF('dd', '2024-02-30', 0)",
         "Conversion failed when converting date and/or time from character string."},
        {"DATEDIFF('ms', 0, 30)",
         "The datediff function resulted in an overflow. The number of dateparts separating two date/time "
         "instances is too large. Try to use datediff with a less precise datepart."},
        {"DATEADD('yy', 9000, 0)", "Adding a value to a 'datetime' column caused an overflow."},
        {"DATEADD('mm', 2147483647, 0)", "Adding a value to a 'datetime' column caused an overflow."},
        {"DATEADD('dd', 1, 3e6)", "Arithmetic overflow error converting expression to data type datetime."},
        {"REPLICATE('x', 1e10)", "Arithmetic overflow error converting expression to data type int."},
        {"SUBSTRING('abc', 1, -1)", "Invalid length parameter passed to the substring function."},
        {"\"LEFT\"('abc', -1)", "Invalid length parameter passed to the left function."},
    };
    for (const TErrorCase& c : cases)
        EXPECT_EQ(Eval(c.Expression), "error " + std::string(c.Message)) << c.Expression;
}

// The statement that stores today's date and the time of day apart.
TEST_F(TSqlServerFunctionsTest, TodayIdiomsSplitGetDateIntoDateAndTime) {
    const QDateTime before = QDateTime::currentDateTime();
    const std::string midnight = Eval("DATEADD('dd', DATEDIFF('dd', 0, GETDATE()), 0)");
    const std::string timeOfDay = Eval("GETDATE() - DATEADD('dd', DATEDIFF('dd', 0, GETDATE()), 0)");
    const QDateTime after = QDateTime::currentDateTime();
    ASSERT_EQ(before.date(), after.date()) << "ran across midnight";

    EXPECT_EQ(midnight, Real(DateTimeToDayNumber(before.date().startOfDay())));
    const double seconds = QString::fromStdString(timeOfDay).section(u' ', 1).toDouble() * 86400;
    EXPECT_GE(seconds, before.time().msecsSinceStartOfDay() / 1000.0 - 0.001);
    EXPECT_LE(seconds, after.time().msecsSinceStartOfDay() / 1000.0 + 0.001);
}

TEST_F(TSqlServerFunctionsTest, GetUtcDateDiffersFromGetDateByTheZoneOffset) {
    const double offsetHours = QDateTime::currentDateTime().offsetFromUtc() / 3600.0;
    const std::string difference = Eval("ROUND((GETDATE() - GETUTCDATE()) * 24, 2)");
    EXPECT_EQ(difference, Real(offsetHours));
}

TEST_F(TSqlServerFunctionsTest, NewIdGivesAFreshGuidOnEveryRow) {
    Exec("CREATE TABLE T (X INT); INSERT INTO T VALUES (1), (2)");
    const std::string ids = Query("SELECT group_concat(NEWID(), ' ') FROM T");
    const QRegularExpression shape(
        QStringLiteral("^text '([0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}) "
                       "([0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12})'$"));
    const QRegularExpressionMatch match = shape.match(QString::fromStdString(ids));
    ASSERT_TRUE(match.hasMatch()) << ids;
    EXPECT_NE(match.captured(1), match.captured(2));
}

TEST_F(TSqlServerFunctionsTest, ColumnPropertyReadsDeclaredTypesInAttachedDatabases) {
    Exec("ATTACH ':memory:' AS qvadmin");
    Exec(
        "CREATE TABLE qvadmin.USERS (ID INTEGER PRIMARY KEY, USERNAME VARCHAR(20) NOT NULL, "
        "FULLNAME NVARCHAR (40), NOTES TEXT, INITIAL CHAR, AGE INT, SALARY DECIMAL(12, 2), "
        "PHOTO UNKNOWNTYPE)");
    Exec("CREATE VIEW qvadmin.USER_NAMES AS SELECT USERNAME FROM USERS");
    Exec("CREATE TABLE GROUPS (NAME VARCHAR(8))");
    Exec("CREATE TABLE qvadmin.GROUPS (NAME VARCHAR(30))");  // the connection's own database comes first

    EXPECT_EQ(Query("SELECT COLUMNPROPERTY(OBJECT_ID('USERS'), :Field, 'PRECISION') AS LENGTH", "USERNAME"),
              Int(20));
    ExpectAll({
        {"OBJECT_ID('users') IS NOT NULL", Int(1)},
        {"OBJECT_ID('[dbo].[USERS]') IS NOT NULL", Int(1)},
        {"OBJECT_ID('USER_NAMES') IS NOT NULL", Int(1)},
        {"OBJECT_ID('NOPE')", Null},
        {"COLUMNPROPERTY(OBJECT_ID('USERS'), 'fullname', 'Precision')", Int(40)},
        {"COLUMNPROPERTY(OBJECT_ID('USERS'), 'NOTES', 'PRECISION')", Int(2147483647)},
        {"COLUMNPROPERTY(OBJECT_ID('USERS'), 'INITIAL', 'PRECISION')", Int(1)},
        {"COLUMNPROPERTY(OBJECT_ID('USERS'), 'AGE', 'PRECISION')", Int(10)},
        {"COLUMNPROPERTY(OBJECT_ID('USERS'), 'SALARY', 'PRECISION')", Int(12)},
        {"COLUMNPROPERTY(OBJECT_ID('USERS'), 'PHOTO', 'PRECISION')", Null},
        {"COLUMNPROPERTY(OBJECT_ID('USERS'), 'NOPE', 'PRECISION')", Null},
        {"COLUMNPROPERTY(OBJECT_ID('USERS'), 'USERNAME', 'AllowsNull')", Int(0)},
        {"COLUMNPROPERTY(OBJECT_ID('USERS'), 'ID', 'AllowsNull')", Int(0)},
        {"COLUMNPROPERTY(OBJECT_ID('USERS'), 'FULLNAME', 'AllowsNull')", Int(1)},
        {"COLUMNPROPERTY(OBJECT_ID('USERS'), 'FULLNAME', 'IsIdentity')", Null},
        {"COLUMNPROPERTY(OBJECT_ID('USER_NAMES'), 'USERNAME', 'PRECISION')", Int(20)},
        {"COLUMNPROPERTY(OBJECT_ID('GROUPS'), 'NAME', 'PRECISION')", Int(8)},
        {"COLUMNPROPERTY(OBJECT_ID('NOPE'), 'NAME', 'PRECISION')", Null},
    });
}

}  // namespace
