#include "data/SqlDateTime.h"

#include <cmath>
#include <ctime>

namespace {

constexpr qint64 MsPerDay = 24LL * 60 * 60 * 1000;
const qint64 DayZeroJulian = QDate(1900, 1, 1).toJulianDay();
constexpr int LiteralLength = 23;  // yyyy-MM-ddTHH:mm:ss.zzz

bool IsLiteralShape(QStringView text) {
    static constexpr char shape[] = "dddd-dd-ddTdd:dd:dd.ddd";
    if (text.size() != LiteralLength)
        return false;
    for (int i = 0; i < LiteralLength; ++i) {
        const bool ok = shape[i] == 'd' ? text[i].isDigit() : text[i] == QLatin1Char(shape[i]);
        if (!ok)
            return false;
    }
    return true;
}

}  // namespace

QString SqlDateTimeLiteral(const QDateTime& value) {
    return u'\'' + value.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + u'\'';
}

// Values are wall-clock times as SQL Server keeps them; one that does not exist in local
// time (a daylight-saving gap) is kept on the UTC clock rather than lost.
QDateTime WallClock(const QDate& date, const QTime& time) {
    const QDateTime local(date, time);
    return local.isValid() ? local : QDateTime(date, time, Qt::UTC);
}

std::optional<QDateTime> ParseSqlDateTimeLiteral(QStringView text) {
    if (!IsLiteralShape(text))
        return std::nullopt;
    const auto number = [&](int from, int length) { return text.mid(from, length).toInt(); };
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    const QTime time(number(11, 2), number(14, 2), number(17, 2), number(20, 3));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return WallClock(date, time);
}

double DateTimeToDayNumber(const QDateTime& value) {
    const double days = static_cast<double>(value.date().toJulianDay() - DayZeroJulian);
    return days + static_cast<double>(value.time().msecsSinceStartOfDay()) / MsPerDay;
}

QDateTime DayNumberToDateTime(double dayNumber) {
    const auto totalMs = static_cast<qint64>(std::llround(dayNumber * MsPerDay));
    // Floor division, so that times before 1900 keep a positive time of day.
    qint64 days = totalMs / MsPerDay;
    qint64 ms = totalMs % MsPerDay;
    if (ms < 0) {
        ms += MsPerDay;
        --days;
    }
    return WallClock(QDate::fromJulianDay(DayZeroJulian + days),
                     QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

QDateTime ZeroDateTime() {
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

void PinLocalTimeZone() {
    if (qEnvironmentVariableIsSet("TZ"))
        return;
    qputenv("TZ", ":/etc/localtime");
    tzset();
}
