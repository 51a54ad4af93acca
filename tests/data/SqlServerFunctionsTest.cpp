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

    void ExpectErrors(const std::vector<TErrorCase>& cases) {
        for (const TErrorCase& c : cases)
            EXPECT_EQ(Eval(c.Expression), "error " + std::string(c.Message)) << c.Expression;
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
        {"DATEPART('iso_week', '2021-01-03')", Int(53)},  // a Sunday in the last ISO week of 2020
        {"DATEPART('isowk', '2021-01-04')", Int(1)},
        {"DATEPART('mcs', '2024-01-01T00:00:00.250')", Int(250000)},
        {"DATEPART('ns', '2024-01-01T00:00:00.250')", Int(250000000)},
        {"DATEDIFF('mcs', 0, '1900-01-01T00:00:01.000')", Int(1000000)},
        {"DATENAME('month', '2024-02-29')", Text("February")},
        {"DATENAME('dw', '2024-01-07')", Text("Sunday")},
        {"DATENAME('weekday', 45000)", Text("Friday")},
        {"DATENAME('yy', '2024-02-29')", Text("2024")},
        {"DATENAME('dd', NULL)", Null},
        // Text dates: day and month in the order of us_english, two-digit years below 50 in this century.
        {"DAY('02/03/2024')", Int(3)},
        {"MONTH('20240309')", Int(3)},
        {"YEAR('1/2/49')", Int(2049)},
        {"DATEPART('hh', '2024-01-01 1:15 PM')", Int(13)},
    });
}

// The collation CI_AS that the site's text columns are declared with, and that the translator puts
// where SQLite would otherwise compare bytes.
TEST_F(TSqlServerFunctionsTest, TheCollationIgnoresCaseAndTrailingBlanksButNotAccents) {
    ExpectAll({
        {"'ABC' = 'abc' COLLATE CI_AS", Int(1)},
        {"'ABC' = 'ABC   ' COLLATE CI_AS", Int(1)},
        {"'ABC' = '  ABC' COLLATE CI_AS", Int(0)},
        {"'é' = 'É' COLLATE CI_AS", Int(1)},  // é and É
        {"'e' = 'é' COLLATE CI_AS", Int(0)},
        {"'straße' = 'STRASSE' COLLATE CI_AS", Int(0)},
        {"'a_' < 'aa' COLLATE CI_AS", Int(1)},  // punctuation before letters, as NOCASE did
        {"'Zebra' > 'apple' COLLATE CI_AS", Int(1)},
        {"'résumé' > 'resume' COLLATE CI_AS", Int(1)},  // accents after the letters they are on
        {"'résumé' < 'resumes' COLLATE CI_AS", Int(1)},
        {"'été' < 'f' COLLATE CI_AS", Int(1)},
    });
    // A consistent order: DISTINCT and GROUP BY put equal texts together whatever comes between.
    Exec("CREATE TABLE T (Name VARCHAR(20) COLLATE CI_AS); CREATE INDEX T_Name ON T (Name)");
    Exec("INSERT INTO T VALUES ('smith'), ('Smyth'), ('SMITH  '), ('Émile'), ('emile'), ('éMILE'), ('Zoe')");
    EXPECT_EQ(
        Query("SELECT group_concat(n, ',') FROM (SELECT COUNT(*) AS n FROM T GROUP BY Name ORDER BY Name)"),
        Text("1,2,2,1,1"));
    EXPECT_EQ(Query("SELECT COUNT(*) FROM T WHERE Name = 'SMITH'"), Int(2));
}

TEST_F(TSqlServerFunctionsTest, LikeMatchesAsSqlServerDoes) {
    ExpectAll({
        {"'Smith' LIKE 'sm%'", Int(1)},
        {"'Émile' LIKE 'é%'", Int(1)},
        {"'Emile' LIKE 'é%'", Int(0)},
        {"'abc   ' LIKE 'abc'", Int(1)},  // trailing blanks of the text are ignored,
        {"'abc' LIKE 'abc '", Int(0)},    // those of the pattern are not
        {"'abc ' LIKE 'abc '", Int(1)},
        {"'Dean' LIKE '_ean'", Int(1)},
        {"'Carsen' LIKE '[C-P]arsen'", Int(1)},
        {"'Larsen' LIKE '[^L]arsen'", Int(0)},
        {"'[x]' LIKE '[[]x]'", Int(1)},
        {"'5%' LIKE '5[%]'", Int(1)},
        {"'55' LIKE '5[%]'", Int(0)},
        {"'10% off' LIKE '10!% %' ESCAPE '!'", Int(1)},
        {"'a[b' LIKE 'a[b'", Int(1)},  // a [ without ] is a character
        {"'mississippi' LIKE '%iss%ppi'", Int(1)},
        {"'mississippi' LIKE '%iss%ppx'", Int(0)},
        {"'' LIKE '%'", Int(1)},
        {"NULL LIKE '%'", Null},
        {"'abc' NOT LIKE 'A%'", Int(0)},
        {"12345 LIKE '123%'", Int(1)},
    });
    EXPECT_EQ(Eval("'a' LIKE 'a' ESCAPE 'xy'"),
              "error The invalid escape character \"xy\" was specified in a LIKE predicate.");
}

TEST_F(TSqlServerFunctionsTest, PlusJoinsTextsAndAddsNumbersByTheOperandsTypes) {
    ExpectAll({
        {"qv_plus('a', 'b')", Text("ab")},
        {"qv_plus('a', NULL)", Null},
        {"qv_plus(NULL, 1)", Null},
        {"qv_plus(1, 2)", Int(3)},
        {"qv_plus('12', 3)", Int(15)},
        {"qv_plus(' 12 ', 3)", Int(15)},
        {"qv_plus(1.5, '2.5')", Real(4)},
        {"qv_plus(45000.5, 1)", Real(45001.5)},  // a date and a day
        {"qv_plus(x'01', x'02') = x'0102'", Int(1)},
    });
    ExpectErrors({
        {"qv_plus('abc', 1)", "Conversion failed when converting the varchar value 'abc' to data type int."},
        {"qv_plus('1.5', 1)", "Conversion failed when converting the varchar value '1.5' to data type int."},
        {"qv_plus('x', 1.5)", "Error converting data type varchar to float."},
        {"qv_plus(9223372036854775807, 1)",
         "Arithmetic overflow error converting expression to data type bigint."},
    });
}

// Texts written by hand from SQL Server's documentation of CAST and CONVERT.
TEST_F(TSqlServerFunctionsTest, ConversionsToTextFollowTheStylesAndLengths) {
    const std::string when = "'2024-03-05T14:07:09.250'";
    const auto text = [&](const char* type, int style) {
        return std::string("qv_convert_text(qv_convert_datetime(") + when + ", 'datetime', 0), '" + type +
               "', " + std::to_string(style) + ", 'DATETIME')";
    };
    const struct {
        int Style;
        const char* Expected;
    } dates[] = {
        {0, "Mar  5 2024  2:07PM"},
        {100, "Mar  5 2024  2:07PM"},
        {1, "03/05/24"},
        {101, "03/05/2024"},
        {103, "05/03/2024"},
        {104, "05.03.2024"},
        {106, "05 Mar 2024"},
        {107, "Mar 05, 2024"},
        {108, "14:07:09"},
        {109, "Mar  5 2024  2:07:09:250PM"},
        {110, "03-05-2024"},
        {111, "2024/03/05"},
        {112, "20240305"},
        {113, "05 Mar 2024 14:07:09:250"},
        {114, "14:07:09:250"},
        {120, "2024-03-05 14:07:09"},
        {121, "2024-03-05 14:07:09.250"},
        {126, "2024-03-05T14:07:09.250"},
        {999, "Mar  5 2024  2:07PM"},  // a style it does not know for dates counts as 0
    };
    for (const auto& date : dates)
        EXPECT_EQ(Eval(text("varchar(30)", date.Style).c_str()), Text(date.Expected)) << date.Style;
    ExpectAll({
        {"qv_convert_text(45000, 'varchar(30)', 126, 'DATETIME')", Text("2023-03-17T00:00:00")},  // no .000
        {"qv_convert_text(45000, 'varchar', 0, 'DATE')", Text("2023-03-17")},
        {"qv_convert_text(45000.5, 'varchar(5)', 101, '')",
         Text("03/17")},  // a date style makes a REAL a date
        {"qv_convert_text(45000.5, 'varchar(30)', 0, '')", Text("45000.5")},
        {"qv_convert_text(1234567.0, 'varchar(30)', 0, 'FLOAT')", Text("1.23457e+006")},
        {"qv_convert_text(0.1, 'varchar(30)', 0, 'FLOAT')", Text("0.1")},
        {"qv_convert_text(1234.5, 'varchar(30)', 0, 'MONEY')", Text("1234.50")},
        {"qv_convert_text(1234.5, 'varchar(30)', 1, 'MONEY')", Text("1,234.50")},
        {"qv_convert_text(1234.5, 'varchar(30)', 2, 'MONEY')", Text("1234.5000")},
        {"qv_convert_text(12.5, 'varchar(30)', 0, 'DECIMAL(10, 3)')", Text("12.500")},
        {"qv_convert_text(42, 'varchar', 0, '')", Text("42")},
        {"qv_convert_text(123, 'varchar(2)', 0, 'INT')", Text("*")},
        {"qv_convert_text(1, 'varchar(1)', 0, 'BIT')", Text("1")},
        {"qv_convert_text('abcdef', 'varchar(3)', 0, 'VARCHAR(10)')", Text("abc")},
        {"qv_convert_text('ab', 'char(4)', 0, '')", Text("ab  ")},
        {"qv_convert_text(NULL, 'varchar', 0, '')", Null},
    });
    // Thirty characters when no length is given.
    EXPECT_EQ(Query("SELECT qv_convert_text('" + std::string(40, 'x') + "', 'varchar', 0, '')"),
              Text(std::string(30, 'x').c_str()));
    ExpectErrors({
        {"qv_convert_text(123, 'nvarchar(2)', 0, 'INT')",
         "Arithmetic overflow error converting expression to data type nvarchar."},
        {"qv_convert_text(123.5, 'varchar(3)', 0, 'MONEY')",
         "Arithmetic overflow error converting expression to data type varchar."},
    });
}

TEST_F(TSqlServerFunctionsTest, ConversionsToDatesAndNumbersCheckTheirText) {
    ExpectAll({
        {"qv_convert_datetime('2024-03-05T14:07:09.250', 'datetime', 0)", Date(2024, 3, 5, 14, 7, 9, 250)},
        {"qv_convert_datetime('05/03/2024', 'datetime', 103)", Date(2024, 3, 5)},
        {"qv_convert_datetime('03/05/2024', 'datetime', 0)", Date(2024, 3, 5)},
        {"qv_convert_datetime('2024-03-05 14:07:40', 'smalldatetime', 0)", Date(2024, 3, 5, 14, 8)},
        {"qv_convert_datetime(45000.75, 'date', 0)", Real(45000)},
        {"qv_convert_number(' 12 ', 'int')", Int(12)},
        {"qv_convert_number(1.9, 'int')", Int(1)},
        {"qv_convert_number(-1.9, 'int')", Int(-1)},
        {"qv_convert_number('true', 'bit')", Int(1)},
        {"qv_convert_number(5, 'bit')", Int(1)},
        {"qv_convert_number('10.3496847', 'money')", Real(10.3497)},
        {"qv_convert_number('123.456', 'decimal(5, 1)')", Real(123.5)},
        {"qv_convert_number('1e3', 'float')", Real(1000)},
    });
    ExpectErrors({
        {"qv_convert_datetime('yesterday', 'datetime', 0)",
         "Conversion failed when converting date and/or time from character string."},
        {"qv_convert_number('123.4', 'int')",
         "Conversion failed when converting the varchar value '123.4' to data type int."},
        {"qv_convert_number(300, 'tinyint')",
         "Arithmetic overflow error converting expression to data type tinyint."},
        {"qv_convert_number('1e3', 'decimal(10, 2)')", "Error converting data type varchar to numeric."},
        {"qv_convert_number('maybe', 'bit')",
         "Conversion failed when converting the varchar value 'maybe' to data type bit."},
    });
}

TEST_F(TSqlServerFunctionsTest, DeclaredLengthsAllowOnlyTrailingBlanksBeyondThem) {
    Exec(
        "CREATE TABLE T (Code VARCHAR(3) CHECK (CASE WHEN length(Code) > 3 THEN qv_fits(Code, 3) ELSE 1 "
        "END))");
    Exec("INSERT INTO T VALUES ('abc'), ('ab   '), (NULL)");
    EXPECT_EQ(Query("INSERT INTO T VALUES ('abcd')"), "error String or binary data would be truncated.");
    EXPECT_EQ(Query("UPDATE T SET Code = Code || 'x' WHERE Code = 'abc'"),
              "error String or binary data would be truncated.");
    EXPECT_EQ(Query("SELECT COUNT(*) FROM T"), Int(3));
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
    ExpectErrors({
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
    });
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
