#pragma once
// Date and time values in SQL text and in the embedded backend.
//
// The application writes every date into SQL text as an ISO 8601 literal, which
// SQL Server reads the same way whatever its language settings. The embedded
// backend stores date/time values as SQL Server computes with them: a REAL number
// of days since 1900-01-01 00:00, so that date arithmetic in the statements works.

#include <QDateTime>
#include <QString>

#include <optional>

// 'yyyy-MM-ddTHH:mm:ss.zzz', quotes included.
QString SqlDateTimeLiteral(const QDateTime& value);

// The value of a literal of exactly that form (without its quotes); nothing for any other text.
std::optional<QDateTime> ParseSqlDateTimeLiteral(QStringView text);

// A date and time on the wall clock, local time unless that time does not exist locally.
QDateTime WallClock(const QDate& date, const QTime& time);

double DateTimeToDayNumber(const QDateTime& value);
QDateTime DayNumberToDateTime(double dayNumber);

// Pins the process to the machine's time zone as it is at start-up, unless TZ says otherwise.
// Without TZ the C library looks at /etc/localtime again on every local-time conversion, which
// costs more than the conversion itself when a query returns many dates. A program calls it
// first thing in main(), before any thread runs; a change of the machine's zone is seen at the
// next start.
void PinLocalTimeZone();

// The zero date of the form toolkit (30 December 1899), which stands for "no date".
QDateTime ZeroDateTime();
