#include "data/embedded/SqlServerFunctions.h"

#include "data/QvErrors.h"
#include "data/SqlDateTime.h"
#include "data/SqlTokenizer.h"
#include "data/embedded/SqlFunctionValues.h"
#include "data/embedded/SqlServerCollation.h"
#include "data/embedded/SqlServerConversions.h"

#include <QDateTime>
#include <QStringList>
#include <QUuid>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

namespace {

// ---------------------------------------------------------------------------------------------
// Dates: day numbers in, day numbers out (SqlFunctionValues.h).

enum class TDatePart {
    Year,
    Quarter,
    Month,
    DayOfYear,
    Day,
    Week,
    Weekday,
    Hour,
    Minute,
    Second,
    Millisecond,
    Microsecond,
    Nanosecond,
    IsoWeek,
};

struct TDatePartName {
    const char* Name;
    TDatePart Part;
};

constexpr TDatePartName DatePartNames[] = {
    {"yy", TDatePart::Year},
    {"yyyy", TDatePart::Year},
    {"year", TDatePart::Year},
    {"qq", TDatePart::Quarter},
    {"q", TDatePart::Quarter},
    {"quarter", TDatePart::Quarter},
    {"mm", TDatePart::Month},
    {"m", TDatePart::Month},
    {"month", TDatePart::Month},
    {"dy", TDatePart::DayOfYear},
    {"y", TDatePart::DayOfYear},
    {"dayofyear", TDatePart::DayOfYear},
    {"dd", TDatePart::Day},
    {"d", TDatePart::Day},
    {"day", TDatePart::Day},
    {"wk", TDatePart::Week},
    {"ww", TDatePart::Week},
    {"week", TDatePart::Week},
    {"dw", TDatePart::Weekday},
    {"w", TDatePart::Weekday},
    {"weekday", TDatePart::Weekday},
    {"hh", TDatePart::Hour},
    {"hour", TDatePart::Hour},
    {"mi", TDatePart::Minute},
    {"n", TDatePart::Minute},
    {"minute", TDatePart::Minute},
    {"ss", TDatePart::Second},
    {"s", TDatePart::Second},
    {"second", TDatePart::Second},
    {"ms", TDatePart::Millisecond},
    {"millisecond", TDatePart::Millisecond},
    {"mcs", TDatePart::Microsecond},
    {"microsecond", TDatePart::Microsecond},
    {"ns", TDatePart::Nanosecond},
    {"nanosecond", TDatePart::Nanosecond},
    {"isowk", TDatePart::IsoWeek},
    {"isoww", TDatePart::IsoWeek},
    {"iso_week", TDatePart::IsoWeek},
};

constexpr qint64 MsPerDay = 24LL * 60 * 60 * 1000;
constexpr qint64 MaxMonthShift = 12 * 10000;  // no date stays in range beyond it
// Weeks start on Sunday; the epoch of QDateTime's milliseconds, 1970-01-01, is a Thursday.
constexpr qint64 SundayBeforeEpochMs = 4 * MsPerDay;

TDatePart DatePartArg(sqlite3_value* value) {
    const auto* name = reinterpret_cast<const char*>(sqlite3_value_text(value));
    for (const TDatePartName& entry : DatePartNames) {
        if (sqlite3_stricmp(name, entry.Name) == 0)
            return entry.Part;
    }
    throw EDatabaseError(
        QStringLiteral("'%1' is not a recognized datepart option.").arg(QString::fromUtf8(name)));
}

// The months a year, quarter or month part spans; 0 for the other parts.
int LengthInMonths(TDatePart part) {
    switch (part) {
        case TDatePart::Year:
            return 12;
        case TDatePart::Quarter:
            return 3;
        case TDatePart::Month:
            return 1;
        default:
            return 0;
    }
}

// The milliseconds the other parts span.
qint64 FixedLengthMs(TDatePart part) {
    switch (part) {
        case TDatePart::Week:
            return 7 * MsPerDay;
        case TDatePart::DayOfYear:
        case TDatePart::Day:
        case TDatePart::Weekday:
            return MsPerDay;
        case TDatePart::Hour:
            return 60 * 60 * 1000;
        case TDatePart::Minute:
            return 60 * 1000;
        case TDatePart::Second:
            return 1000;
        case TDatePart::Millisecond:
            return 1;
        default:
            return 0;
    }
}

qint64 FloorDiv(qint64 value, qint64 divisor) {
    return value / divisor - (value % divisor < 0 ? 1 : 0);
}

qint64 MonthIndex(QDate date) {
    return date.year() * 12LL + date.month() - 1;
}

// 0 for Sunday to 6 for Saturday, SQL Server's default first day of the week being Sunday.
int DaysSinceSunday(QDate date) {
    return date.dayOfWeek() % 7;
}

// The parts a datetime has, but that DATEADD and DATEDIFF cannot count in.
[[noreturn]] void NotSupportedBy(const char* function, sqlite3_value* part) {
    throw EDatabaseError(
        QStringLiteral("The datepart %1 is not supported by date function %2 for data type datetime.")
            .arg(TextArg(part), QLatin1String(function)));
}

// The boundaries of the part crossed between start and end, as SQL Server's DATEDIFF counts them.
qint64 BoundariesCrossed(TDatePart part, const QDateTime& start, const QDateTime& end) {
    if (const int months = LengthInMonths(part)) {
        return MonthIndex(end.date()) / months - MonthIndex(start.date()) / months;
    }
    // A datetime holds milliseconds: as many microseconds and nanoseconds as those make.
    const qint64 elapsed = end.toMSecsSinceEpoch() - start.toMSecsSinceEpoch();
    if (part == TDatePart::Microsecond)
        return elapsed * 1000;
    if (part == TDatePart::Nanosecond)
        return elapsed * 1000000;
    const qint64 offset = part == TDatePart::Week ? SundayBeforeEpochMs : 0;
    const qint64 unit = FixedLengthMs(part);
    return FloorDiv(end.toMSecsSinceEpoch() + offset, unit) -
           FloorDiv(start.toMSecsSinceEpoch() + offset, unit);
}

int DatePartValue(TDatePart part, const QDateTime& value) {
    const QDate date = value.date();
    const QTime time = value.time();
    switch (part) {
        case TDatePart::Year:
            return date.year();
        case TDatePart::Quarter:
            return (date.month() + 2) / 3;
        case TDatePart::Month:
            return date.month();
        case TDatePart::DayOfYear:
            return date.dayOfYear();
        case TDatePart::Day:
            return date.day();
        case TDatePart::Week:
            return (date.dayOfYear() - 1 + DaysSinceSunday(QDate(date.year(), 1, 1))) / 7 + 1;
        case TDatePart::Weekday:
            return DaysSinceSunday(date) + 1;
        case TDatePart::Hour:
            return time.hour();
        case TDatePart::Minute:
            return time.minute();
        case TDatePart::Second:
            return time.second();
        case TDatePart::Millisecond:
            return time.msec();
        case TDatePart::Microsecond:
            return time.msec() * 1000;
        case TDatePart::Nanosecond:
            return time.msec() * 1000000;
        case TDatePart::IsoWeek:
            return date.weekNumber();
    }
    return 0;
}

void GetDate(sqlite3_context* context, TArgs) {
    sqlite3_result_double(context, DateTimeToDayNumber(QDateTime::currentDateTime()));
}

void GetUtcDate(sqlite3_context* context, TArgs) {
    sqlite3_result_double(context, DateTimeToDayNumber(QDateTime::currentDateTimeUtc()));
}

void DateAdd(sqlite3_context* context, TArgs args) {
    const TDatePart part = DatePartArg(args[0]);
    if (part == TDatePart::Microsecond || part == TDatePart::Nanosecond || part == TDatePart::IsoWeek)
        NotSupportedBy("dateadd", args[0]);
    const qint64 count = IntArg(args[1]);
    const QDateTime date = DateArg(args[2]);
    const int monthsPerPart = LengthInMonths(part);
    if (monthsPerPart == 0) {
        ResultDate(context, date.addMSecs(count * FixedLengthMs(part)));
        return;
    }
    const qint64 months = count * monthsPerPart;
    // Qt, like SQL Server, moves the 31st to the last day of a shorter month.
    const QDate shifted =
        std::abs(months) <= MaxMonthShift ? date.date().addMonths(static_cast<int>(months)) : QDate();
    ResultDate(context, QDateTime(shifted, date.time(), Qt::UTC));
}

void DateDiff(sqlite3_context* context, TArgs args) {
    const TDatePart part = DatePartArg(args[0]);
    if (part == TDatePart::IsoWeek)
        NotSupportedBy("datediff", args[0]);
    const qint64 crossed = BoundariesCrossed(part, DateArg(args[1]), DateArg(args[2]));
    if (crossed != static_cast<qint32>(crossed)) {
        throw EDatabaseError(QStringLiteral(
            "The datediff function resulted in an overflow. The number of dateparts separating two date/time "
            "instances is too large. Try to use datediff with a less precise datepart."));
    }
    sqlite3_result_int64(context, crossed);
}

void DatePart(sqlite3_context* context, TArgs args) {
    sqlite3_result_int(context, DatePartValue(DatePartArg(args[0]), DateArg(args[1])));
}

// The names of months and weekdays in English, the numbers of the other parts.
void DateName(sqlite3_context* context, TArgs args) {
    static const char* const Months[] = {"January",   "February", "March",    "April",
                                         "May",       "June",     "July",     "August",
                                         "September", "October",  "November", "December"};
    static const char* const Weekdays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                           "Thursday", "Friday", "Saturday"};
    const TDatePart part = DatePartArg(args[0]);
    const QDateTime date = DateArg(args[1]);
    if (part == TDatePart::Month) {
        ResultText(context, QLatin1String(Months[date.date().month() - 1]));
    } else if (part == TDatePart::Weekday) {
        ResultText(context, QLatin1String(Weekdays[DaysSinceSunday(date.date())]));
    } else {
        ResultText(context, QString::number(DatePartValue(part, date)));
    }
}

template <TDatePart Part>
void DatePartOf(sqlite3_context* context, TArgs args) {
    sqlite3_result_int(context, DatePartValue(Part, DateArg(args[0])));
}

// ---------------------------------------------------------------------------------------------
// Texts. Positions and lengths count UTF-16 code units, as SQL Server does for Unicode text.

bool IsAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
char AsciiUpper(char letter) {
    return static_cast<char>(letter & ~0x20);
}

// SQL Server's SOUNDEX: the first letter, then the codes of the consonants that follow, three at
// most. Vowels and Y between two equal codes keep both, H and W do not. The code ends at the
// first character after the first letter that is not a letter.
QByteArray Soundex(QByteArrayView text) {
    static constexpr char Codes[] = "01230120022455012623010202";  // A to Z
    const auto* letter = std::find_if(text.begin(), text.end(), IsAsciiLetter);
    if (letter == text.end())
        return "0000";
    QByteArray code(1, AsciiUpper(*letter));
    char previous = Codes[code[0] - 'A'];
    for (++letter; letter != text.end() && IsAsciiLetter(*letter) && code.size() < 4; ++letter) {
        const char upper = AsciiUpper(*letter);
        const char digit = Codes[upper - 'A'];
        if (digit != '0' && digit != previous)
            code += digit;
        if (digit != '0' || (upper != 'H' && upper != 'W'))
            previous = digit;
    }
    return code.leftJustified(4, '0');
}

void SoundexOf(sqlite3_context* context, TArgs args) {
    ResultUtf8(context, Soundex(Utf8Arg(args[0])));
}

void Len(sqlite3_context* context, TArgs args) {
    const QString text = TextArg(args[0]);
    qsizetype length = text.size();
    while (length > 0 && text[length - 1] == u' ')
        --length;
    sqlite3_result_int64(context, length);
}

// Bytes of the value as SQL Server would store it: int or bigint, float, or the text's UTF-8.
void DataLength(sqlite3_context* context, TArgs args) {
    sqlite3_value* value = args[0];
    switch (sqlite3_value_type(value)) {
        case SQLITE_INTEGER: {
            const sqlite3_int64 number = sqlite3_value_int64(value);
            sqlite3_result_int(context, number == static_cast<qint32>(number) ? 4 : 8);
            break;
        }
        case SQLITE_FLOAT:
            sqlite3_result_int(context, 8);
            break;
        default:
            sqlite3_result_int(context, sqlite3_value_bytes(value));
    }
}

// Case-insensitive, as with SQL Server's default collation.
void CharIndex(sqlite3_context* context, TArgs args) {
    const QString find = TextArg(args[0]);
    const QString text = TextArg(args[1]);
    const qint64 start = args.size() > 2 ? std::max<qint64>(IntArg(args[2]), 1) : 1;
    sqlite3_result_int64(context,
                         find.isEmpty() ? 0 : text.indexOf(find, start - 1, Qt::CaseInsensitive) + 1);
}

qint64 LengthArg(sqlite3_value* value, const char* function) {
    const qint64 length = IntArg(value);
    if (length < 0) {
        throw EDatabaseError(
            QStringLiteral("Invalid length parameter passed to the %1 function.").arg(function));
    }
    return length;
}

void Left(sqlite3_context* context, TArgs args) {
    ResultText(context, TextArg(args[0]).left(LengthArg(args[1], "left")));
}

void Right(sqlite3_context* context, TArgs args) {
    ResultText(context, TextArg(args[0]).right(LengthArg(args[1], "right")));
}

// Positions before the first character count toward the length but give no characters.
void Substring(sqlite3_context* context, TArgs args) {
    const QString text = TextArg(args[0]);
    const qint64 start = IntArg(args[1]);
    const qint64 end = start + LengthArg(args[2], "substring");
    const qint64 from = std::max<qint64>(start, 1);
    ResultText(context, end > from ? text.mid(from - 1, end - from) : QString());
}

// NULL for a negative count, as in SQL Server.
void ResultRepeated(sqlite3_context* context, QByteArrayView unit, qint64 count) {
    if (count < 0) {
        sqlite3_result_null(context);
        return;
    }
    const qint64 limit = sqlite3_limit(sqlite3_context_db_handle(context), SQLITE_LIMIT_LENGTH, -1);
    if (!unit.isEmpty() && count > limit / unit.size()) {
        sqlite3_result_error_toobig(context);
        return;
    }
    ResultUtf8(context, unit.toByteArray().repeated(count));
}

void Replicate(sqlite3_context* context, TArgs args) {
    ResultRepeated(context, Utf8Arg(args[0]), IntArg(args[1]));
}

void Space(sqlite3_context* context, TArgs args) {
    ResultRepeated(context, " ", IntArg(args[0]));
}

// Blanks, an optional sign, digits with at most one decimal point, an optional exponent, blanks.
// Narrower than SQL Server, which also accepts lone signs, currency symbols and commas.
bool IsNumericText(QByteArrayView text) {
    text = text.trimmed();
    qsizetype pos = 0;
    const auto skipSign = [&] {
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
            ++pos;
    };
    const auto countDigits = [&] {
        const qsizetype from = pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9')
            ++pos;
        return pos - from;
    };
    skipSign();
    qsizetype mantissa = countDigits();
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        mantissa += countDigits();
    }
    if (mantissa == 0)
        return false;
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        ++pos;
        skipSign();
        if (countDigits() == 0)
            return false;
    }
    return pos == text.size();
}

void IsNumeric(sqlite3_context* context, TArgs args) {
    switch (sqlite3_value_type(args[0])) {
        case SQLITE_INTEGER:
        case SQLITE_FLOAT:
            sqlite3_result_int(context, 1);
            break;
        case SQLITE_TEXT:
            sqlite3_result_int(context, IsNumericText(Utf8Arg(args[0])) ? 1 : 0);
            break;
        default:
            sqlite3_result_int(context, 0);
    }
}

void NewId(sqlite3_context* context, TArgs) {
    ResultText(context, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
}

// The value as the text of an XML attribute, for the translation of FOR XML AUTO.
void XmlAttribute(sqlite3_context* context, TArgs args) {
    const QByteArrayView text = Utf8Arg(args[0]);
    QByteArray escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&apos;";
                break;
            default:
                escaped += c;
        }
    }
    ResultUtf8(context, escaped);
}

// ---------------------------------------------------------------------------------------------
// OBJECT_ID and COLUMNPROPERTY over the connection's databases (main and every attached one).
// An object id is the text "database.table".

constexpr char DatabaseListSql[] = "SELECT name FROM pragma_database_list";
// ?3 NULL describes the table's first column, which tells that the table exists.
constexpr char ColumnSql[] =
    "SELECT type, \"notnull\", pk FROM pragma_table_info(?1, ?2) WHERE ?3 IS NULL OR name = ?3 COLLATE "
    "NOCASE";

// A statement run from inside a function, finalized when it goes out of scope.
class TNestedStatement {
public:
    TNestedStatement(sqlite3* db, const char* sql) : FDb(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &FStatement, nullptr) != SQLITE_OK)
            Fail();
    }
    ~TNestedStatement() { sqlite3_finalize(FStatement); }
    TNestedStatement(const TNestedStatement&) = delete;
    TNestedStatement& operator=(const TNestedStatement&) = delete;

    // A null text binds NULL.
    void Bind(int index, const QString& text) {
        const QByteArray utf8 = text.toUtf8();
        const int rc = text.isNull() ? sqlite3_bind_null(FStatement, index)
                                     : sqlite3_bind_text64(FStatement, index, utf8.constData(), utf8.size(),
                                                           SQLITE_TRANSIENT, SQLITE_UTF8);
        if (rc != SQLITE_OK)
            Fail();
    }

    bool Step() {
        const int rc = sqlite3_step(FStatement);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            Fail();
        return rc == SQLITE_ROW;
    }

    QString Text(int column) const {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(FStatement, column)));
    }
    int Int(int column) const { return sqlite3_column_int(FStatement, column); }

private:
    [[noreturn]] void Fail() const { throw EDatabaseError(QString::fromUtf8(sqlite3_errmsg(FDb))); }

    sqlite3* FDb;
    sqlite3_stmt* FStatement = nullptr;
};

struct TColumnDeclaration {
    QString Type;
    bool NotNull;
    bool PrimaryKey;
};

QStringList DatabaseNames(sqlite3* db) {
    TNestedStatement statement(db, DatabaseListSql);
    QStringList names;
    while (statement.Step())
        names += statement.Text(0);
    return names;
}

// The named column of the table, or with a null column name its first column; nothing when unknown.
std::optional<TColumnDeclaration> FindColumn(sqlite3* db, const QString& database, const QString& table,
                                             const QString& column) {
    TNestedStatement statement(db, ColumnSql);
    statement.Bind(1, table);
    statement.Bind(2, database);
    statement.Bind(3, column);
    if (!statement.Step())
        return std::nullopt;
    return TColumnDeclaration{statement.Text(0), statement.Int(1) != 0, statement.Int(2) != 0};
}

// The table of an object name: its last part, without brackets (dbo.USERS, [USERS], qvadmin..USERS).
QString TableOfObjectName(const QString& name) {
    const TSqlTokens tokens = TokenizeSql(name);
    const auto last =
        std::find_if(tokens.rbegin(), tokens.rend(), [](const TSqlToken& t) { return t.IsName(); });
    return last == tokens.rend() ? name : last->Name();
}

void ObjectId(sqlite3_context* context, TArgs args) {
    sqlite3* db = sqlite3_context_db_handle(context);
    const QString table = TableOfObjectName(TextArg(args[0]));
    for (const QString& database : DatabaseNames(db)) {
        if (FindColumn(db, database, table, QString())) {
            ResultText(context, database + u'.' + table);
            return;
        }
    }
    sqlite3_result_null(context);
}

struct TTypePrecision {
    const char* Name;
    int Precision;  // with a length or precision argument: its default
    bool Sized;
};

constexpr TTypePrecision TypePrecisions[] = {
    {"char", 1, true},           {"varchar", 1, true},         {"nchar", 1, true},
    {"nvarchar", 1, true},       {"binary", 1, true},          {"varbinary", 1, true},
    {"decimal", 18, true},       {"numeric", 18, true},        {"bit", 1, false},
    {"tinyint", 3, false},       {"smallint", 5, false},       {"int", 10, false},
    {"integer", 10, false},      {"bigint", 19, false},        {"real", 24, false},
    {"float", 53, false},        {"smallmoney", 10, false},    {"money", 19, false},
    {"date", 10, false},         {"smalldatetime", 16, false}, {"datetime", 23, false},
    {"text", 2147483647, false}, {"ntext", 1073741823, false}, {"image", 2147483647, false},
};

// SQL Server's PRECISION of a declared type: the length of a text or binary type, the digits of a
// number, the characters of a date; nothing for a type it would not know. (SQLite rejects (MAX).)
std::optional<qint64> TypePrecision(const QString& declared) {
    const qsizetype open = declared.indexOf(u'(');
    const QString name = declared.left(open).trimmed();
    const QString size =
        open < 0 ? QString() : declared.mid(open + 1).section(u')', 0, 0).section(u',', 0, 0).trimmed();
    for (const TTypePrecision& type : TypePrecisions) {
        if (name.compare(QLatin1String(type.Name), Qt::CaseInsensitive) != 0)
            continue;
        if (!type.Sized || size.isEmpty())
            return type.Precision;
        bool ok = false;
        const int length = size.toInt(&ok);
        return ok ? std::optional<qint64>(length) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<qint64> ColumnPropertyValue(const TColumnDeclaration& column, const QString& property) {
    if (property.compare(u"Precision", Qt::CaseInsensitive) == 0)
        return TypePrecision(column.Type);
    // SQL Server's primary keys are never NULL, whatever SQLite would allow.
    if (property.compare(u"AllowsNull", Qt::CaseInsensitive) == 0)
        return !column.NotNull && !column.PrimaryKey;
    return std::nullopt;
}

void ColumnProperty(sqlite3_context* context, TArgs args) {
    sqlite3* db = sqlite3_context_db_handle(context);
    const QString id = TextArg(args[0]);
    for (const QString& database : DatabaseNames(db)) {
        if (!id.startsWith(database + u'.', Qt::CaseInsensitive))
            continue;
        const auto column = FindColumn(db, database, id.mid(database.size() + 1), TextArg(args[1]));
        if (column) {
            if (const auto value = ColumnPropertyValue(*column, TextArg(args[2])))
                sqlite3_result_int64(context, *value);
            else
                sqlite3_result_null(context);
            return;
        }
    }
    sqlite3_result_null(context);
}

// ---------------------------------------------------------------------------------------------
// LIKE and the collation

std::string_view Utf8View(sqlite3_value* value) {
    const QByteArrayView text = Utf8Arg(value);
    return {text.data(), static_cast<size_t>(text.size())};
}

// like(pattern, text[, escape]), which SQLite calls for text LIKE pattern [ESCAPE escape]. The
// compiled pattern stays with the statement for the next rows while the pattern is the same.
void Like(sqlite3_context* context, TArgs args) {
    const auto* pattern = static_cast<const TLikePattern*>(sqlite3_get_auxdata(context, 0));
    std::unique_ptr<TLikePattern> compiled;
    if (!pattern) {
        const QString escape = args.size() > 2 ? TextArg(args[2]) : QString();
        if (args.size() > 2 && escape.toUcs4().size() != 1)
            throw EDatabaseError(
                QStringLiteral("The invalid escape character \"%1\" was specified in a LIKE predicate.")
                    .arg(escape));
        compiled =
            std::make_unique<TLikePattern>(Utf8View(args[0]), escape.isEmpty() ? 0 : escape.toUcs4()[0]);
        pattern = compiled.get();
    }
    sqlite3_result_int(context, pattern->Matches(Utf8View(args[1])) ? 1 : 0);
    // Only now: SQLite may free it at once.
    if (compiled)
        sqlite3_set_auxdata(context, 0, compiled.release(),
                            [](void* p) { delete static_cast<TLikePattern*>(p); });
}

int CompareCollated(void*, int lengthA, const void* a, int lengthB, const void* b) {
    return CompareSqlServerText({static_cast<const char*>(a), static_cast<size_t>(lengthA)},
                                {static_cast<const char*>(b), static_cast<size_t>(lengthB)});
}

// ---------------------------------------------------------------------------------------------
// Registration

enum class TFunctionKind {
    Volatile,  // a new value at every call
    Strict,    // deterministic; NULL in any argument gives NULL
    Total,     // deterministic; takes NULL like any other value
    Lookup,    // reads the connection's schema; NULL in any argument gives NULL
};

struct TFunction {
    const char* Name;
    int ArgCount;
    void (*Body)(sqlite3_context*, TArgs);
    TFunctionKind Kind;
};

constexpr TFunction Functions[] = {
    {"GETDATE", 0, GetDate, TFunctionKind::Volatile},
    {"GETUTCDATE", 0, GetUtcDate, TFunctionKind::Volatile},
    {"NEWID", 0, NewId, TFunctionKind::Volatile},
    {"DATEADD", 3, DateAdd, TFunctionKind::Strict},
    {"DATEDIFF", 3, DateDiff, TFunctionKind::Strict},
    {"DATEPART", 2, DatePart, TFunctionKind::Strict},
    {"YEAR", 1, DatePartOf<TDatePart::Year>, TFunctionKind::Strict},
    {"MONTH", 1, DatePartOf<TDatePart::Month>, TFunctionKind::Strict},
    {"DAY", 1, DatePartOf<TDatePart::Day>, TFunctionKind::Strict},
    {"SOUNDEX", 1, SoundexOf, TFunctionKind::Strict},
    {"LEN", 1, Len, TFunctionKind::Strict},
    {"DATALENGTH", 1, DataLength, TFunctionKind::Strict},
    {"CHARINDEX", 2, CharIndex, TFunctionKind::Strict},
    {"CHARINDEX", 3, CharIndex, TFunctionKind::Strict},
    {"LEFT", 2, Left, TFunctionKind::Strict},
    {"RIGHT", 2, Right, TFunctionKind::Strict},
    {"SUBSTRING", 3, Substring, TFunctionKind::Strict},
    {"REPLICATE", 2, Replicate, TFunctionKind::Strict},
    {"SPACE", 1, Space, TFunctionKind::Strict},
    {"ISNUMERIC", 1, IsNumeric, TFunctionKind::Total},
    {"OBJECT_ID", 1, ObjectId, TFunctionKind::Lookup},
    {"COLUMNPROPERTY", 3, ColumnProperty, TFunctionKind::Lookup},
    {"DATENAME", 2, DateName, TFunctionKind::Strict},
    {"like", 2, Like, TFunctionKind::Strict},
    {"like", 3, Like, TFunctionKind::Strict},
    {"qv_xml_attr", 1, XmlAttribute, TFunctionKind::Strict},
    {"qv_plus", 2, Plus, TFunctionKind::Total},
    {"qv_convert_text", 4, ConvertToText, TFunctionKind::Strict},
    {"qv_convert_datetime", 3, ConvertToDateTime, TFunctionKind::Strict},
    {"qv_convert_number", 2, ConvertToNumber, TFunctionKind::Strict},
    {"qv_fits", 2, FitsDeclaredLength, TFunctionKind::Strict},
};

bool IsNull(sqlite3_value* value) {
    return sqlite3_value_type(value) == SQLITE_NULL;
}

// The one entry point SQLite calls; errors become SQL errors, never exceptions through C code.
void Dispatch(sqlite3_context* context, int argc, sqlite3_value** argv) {
    const auto& function = *static_cast<const TFunction*>(sqlite3_user_data(context));
    const TArgs args(argv, static_cast<size_t>(argc));
    const bool nullGivesNull =
        function.Kind == TFunctionKind::Strict || function.Kind == TFunctionKind::Lookup;
    if (nullGivesNull && std::ranges::any_of(args, IsNull)) {
        sqlite3_result_null(context);
        return;
    }
    try {
        function.Body(context, args);
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(context);
    } catch (const std::exception& error) {
        sqlite3_result_error(context, error.what(), -1);
    }
}

}  // namespace

void RegisterSqlServerFunctions(sqlite3* db) {
    for (const TFunction& function : Functions) {
        const bool deterministic =
            function.Kind == TFunctionKind::Strict || function.Kind == TFunctionKind::Total;
        const int flags = SQLITE_UTF8 | (deterministic ? SQLITE_DETERMINISTIC : 0);
        const int rc = sqlite3_create_function_v2(db, function.Name, function.ArgCount, flags,
                                                  const_cast<TFunction*>(&function), Dispatch, nullptr,
                                                  nullptr, nullptr);
        if (rc != SQLITE_OK) {
            throw EDatabaseError(
                QStringLiteral("Cannot register the SQL function %1: %2")
                    .arg(QLatin1String(function.Name), QString::fromUtf8(sqlite3_errmsg(db))),
                rc);
        }
    }
    if (sqlite3_create_collation_v2(db, SqlServerCollationName, SQLITE_UTF8, nullptr, CompareCollated,
                                    nullptr) != SQLITE_OK) {
        throw EDatabaseError(
            QStringLiteral("Cannot register the collation %1: %2")
                .arg(QLatin1String(SqlServerCollationName), QString::fromUtf8(sqlite3_errmsg(db))));
    }
}
