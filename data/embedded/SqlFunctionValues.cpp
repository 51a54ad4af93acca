#include "data/embedded/SqlFunctionValues.h"

#include "data/QvErrors.h"
#include "data/SqlDateTime.h"

#include <QRegularExpression>

#include <sqlite3.h>

#include <cmath>
#include <limits>

namespace {

constexpr double FirstDay = -53690;
constexpr double EndDay = 2958464;

// The CONVERT styles whose dates read day first, and those that read a two-digit year first.
bool IsDayFirstStyle(int style) {
    const int twoDigitStyle = style % 100;
    return twoDigitStyle == 3 || twoDigitStyle == 4 || twoDigitStyle == 5 || twoDigitStyle == 13;
}

bool IsYearFirstStyle(int style) {
    return style == 2 || style == 11 || style == 12;
}

int FullYear(const QString& digits) {
    const int year = digits.toInt();
    return digits.size() > 2 ? year : year < 50 ? 2000 + year : 1900 + year;
}

std::optional<QTime> ParseTime(const QRegularExpressionMatch& match) {
    if (match.captured(QStringLiteral("hour")).isEmpty())
        return QTime(0, 0);
    int hour = match.captured(QStringLiteral("hour")).toInt();
    const QString half = match.captured(QStringLiteral("half")).toUpper();
    if (!half.isEmpty()) {
        if (hour < 1 || hour > 12)
            return std::nullopt;
        hour = hour % 12 + (half == u"PM" ? 12 : 0);
    }
    const int ms = match.captured(QStringLiteral("fraction")).leftJustified(3, u'0').toInt();
    const QTime time(hour, match.captured(QStringLiteral("minute")).toInt(),
                     match.captured(QStringLiteral("seconds")).toInt(), ms);
    return time.isValid() ? std::optional(time) : std::nullopt;
}

}  // namespace

QByteArrayView Utf8Arg(sqlite3_value* value) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return {text, sqlite3_value_bytes(value)};
}

QString TextArg(sqlite3_value* value) {
    return QString::fromUtf8(Utf8Arg(value));
}

qint64 IntArg(sqlite3_value* value) {
    const double number = sqlite3_value_double(value);
    if (!(std::abs(number) <= std::numeric_limits<qint32>::max()))
        throw EDatabaseError(
            QStringLiteral("Arithmetic overflow error converting expression to data type int."));
    return static_cast<qint64>(number);
}

bool IsTextValue(sqlite3_value* value) {
    return sqlite3_value_type(value) == SQLITE_TEXT;
}

void ResultUtf8(sqlite3_context* context, QByteArrayView utf8) {
    // A null pointer would make the result NULL instead of ''.
    sqlite3_result_text64(context, utf8.data() ? utf8.data() : "", utf8.size(), SQLITE_TRANSIENT,
                          SQLITE_UTF8);
}

void ResultText(sqlite3_context* context, const QString& text) {
    ResultUtf8(context, text.toUtf8());
}

bool InDateTimeRange(double day) {
    return day >= FirstDay && day < EndDay;
}

QDateTime FromDayNumber(double day) {
    if (!InDateTimeRange(day))
        throw EDatabaseError(
            QStringLiteral("Arithmetic overflow error converting expression to data type datetime."));
    const QDateTime local = DayNumberToDateTime(day);
    return QDateTime(local.date(), local.time(), Qt::UTC);
}

void ResultDate(sqlite3_context* context, const QDateTime& value) {
    const double day = value.isValid() ? DateTimeToDayNumber(value) : EndDay;
    if (!InDateTimeRange(day))
        throw EDatabaseError(QStringLiteral("Adding a value to a 'datetime' column caused an overflow."));
    sqlite3_result_double(context, day);
}

std::optional<QDateTime> ParseSqlServerDateTime(const QString& text, int style) {
    static const QRegularExpression form(
        QStringLiteral(
            R"(^\s*(?:(?<compact>\d{8})|(?<first>\d{1,4})(?<separator>[-/.])(?<middle>\d{1,2})\k<separator>)"
            R"((?<last>\d{1,4}))(?:(?:T|\s+)(?<hour>\d{1,2}):(?<minute>\d{2}))"
            R"((?::(?<seconds>\d{2})(?:[.:](?<fraction>\d{1,3})\d*)?)?\s*(?<half>AM|PM)?)?\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    QDate date;
    if (const QString compact = match.captured(QStringLiteral("compact")); !compact.isEmpty()) {
        date = QDate(compact.left(4).toInt(), compact.mid(4, 2).toInt(), compact.right(2).toInt());
    } else {
        const QString first = match.captured(QStringLiteral("first"));
        const int middle = match.captured(QStringLiteral("middle")).toInt();
        const QString last = match.captured(QStringLiteral("last"));
        if (first.size() > 2 || IsYearFirstStyle(style))
            date = QDate(FullYear(first), middle, last.toInt());
        else if (IsDayFirstStyle(style))
            date = QDate(FullYear(last), middle, first.toInt());
        else
            date = QDate(FullYear(last), first.toInt(), middle);
    }
    const std::optional<QTime> time = ParseTime(match);
    if (!date.isValid() || !time)
        return std::nullopt;
    return QDateTime(date, *time, Qt::UTC);
}

QDateTime DateArg(sqlite3_value* value) {
    if (!IsTextValue(value))
        return FromDayNumber(sqlite3_value_double(value));
    const std::optional<QDateTime> parsed = ParseSqlServerDateTime(TextArg(value));
    if (!parsed)
        throw EDatabaseError(
            QStringLiteral("Conversion failed when converting date and/or time from character string."));
    return FromDayNumber(DateTimeToDayNumber(*parsed));
}
