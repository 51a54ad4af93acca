#pragma once
// How the search writes values: into SQL (string literals, LIKE patterns, dates), into
// state texts (dates in a form that reads the same in every locale) and for the user
// (dates in the user's short format).

#include <QDateTime>
#include <QString>

// The right-hand side of "field LIKE ...": value followed by suffix as a string literal. The
// wildcards % and _ work as on both backends; "[" stands for itself, which SQL Server would
// read as the start of a set and SQLite as a plain character, so a value holding one is
// escaped and followed by its ESCAPE clause.
QString SqlLikePattern(const QString& value, const QString& suffix = {});
// A LIKE pattern in which every "[VALUE]" of mask stands for value (escaped as above), or
// for "%" when value is empty.
QString SqlLikeMask(const QString& mask, const QString& value);

// A date and time as the search compares with it: the ISO literal of the data layer, its
// milliseconds kept below the point where SQL Server's datetime (1/300 second) would round
// up into the next second, so that the end of a day stays on that day.
QString SqlDateTimeBound(const QDateTime& value);

// Dates in state texts: written as yyyy-MM-dd; read in that form (with or without a time) or
// in the older M/d/yyyy form. Unreadable text fails with EConvertError.
QString StateDateText(const QDate& date);
QDate ParseStateDate(const QString& text);
// An integer of a state text; anything else fails with EConvertError.
int ParseStateInteger(const QString& text);

// The user's short date format, with the year in four digits, and a date in it.
QString ShortDateFormat();
QString ShortDateText(const QDate& date);
