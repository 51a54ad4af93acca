#pragma once
// SQL Server's conversions between types, as SQL functions of the embedded backend: the
// translator turns CAST, CONVERT, + and the declared lengths of text columns into them
// (TsqlRewrites.h), and RegisterSqlServerFunctions registers them.

#include "data/embedded/SqlFunctionValues.h"

#include <QDateTime>
#include <QString>

// qv_convert_text(value, 'varchar(10)', style, 'source type'): CAST or CONVERT to a text type.
// The source type is the expression's declared type when the translator knows it; otherwise
// the value's own kind decides, a REAL being a date when a date style is given.
void ConvertToText(sqlite3_context* context, TArgs args);
// qv_convert_datetime(value, 'datetime', style): to datetime, smalldatetime or date.
void ConvertToDateTime(sqlite3_context* context, TArgs args);
// qv_convert_number(value, 'decimal(10,2)'): to a number type.
void ConvertToNumber(sqlite3_context* context, TArgs args);
// qv_plus(a, b): texts are joined, numbers added, as SQL Server's + decides by the operands' types.
void Plus(sqlite3_context* context, TArgs args);
// qv_fits(value, length): 1 when the value is no longer than length once its trailing
// blanks are cut (SQL Server cuts those silently); fails as SQL Server does otherwise.
void FitsDeclaredLength(sqlite3_context* context, TArgs args);

// The text of a datetime in a CONVERT style (0 for CAST); a date type shows as yyyy-mm-dd by default.
QString DateTimeText(const QDateTime& value, int style, bool isDateType = false);
