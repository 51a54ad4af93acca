#pragma once
// Arguments and results of the SQL functions that the embedded backend registers with SQLite,
// shared by the files that implement them. Dates are REAL day numbers since 1900-01-01
// (data/SqlDateTime.h), worked on as QDateTime in UTC only so that Qt applies no time-zone rules
// to what is a plain wall-clock value.

#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <optional>
#include <span>

struct sqlite3_context;
struct sqlite3_value;

using TArgs = std::span<sqlite3_value* const>;

QByteArrayView Utf8Arg(sqlite3_value* value);
QString TextArg(sqlite3_value* value);
// SQL Server's int parameters truncate a fractional number.
qint64 IntArg(sqlite3_value* value);
bool IsTextValue(sqlite3_value* value);

void ResultUtf8(sqlite3_context* context, QByteArrayView utf8);
void ResultText(sqlite3_context* context, const QString& text);

// SQL Server's datetime runs from 1753-01-01 (day -53690) to 9999-12-31 (day 2958463).
bool InDateTimeRange(double day);
// Fails with SQL Server's overflow error outside that range.
QDateTime FromDayNumber(double day);
void ResultDate(sqlite3_context* context, const QDateTime& value);

// A date and time written as SQL Server reads text into a datetime: ISO (yyyy-MM-dd,
// yyyyMMdd, either with a time), or day, month and year separated by / . or - in the
// order that the CONVERT style gives (month first by default); a time of
// HH:mm[:ss[.fff]] with AM or PM may follow. Two-digit years below 50 are 20yy.
std::optional<QDateTime> ParseSqlServerDateTime(const QString& text, int style = 0);
// A date argument: a day number, or text in one of those forms.
QDateTime DateArg(sqlite3_value* value);
