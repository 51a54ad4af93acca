#pragma once
// Rewrites of a statement's text that the datasets make: macros, the ORDER BY list,
// the table that a query reads first.

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

// Replaces every &Name by its macro's value (names compared without regard to case); a
// macro without a value becomes empty.
QString ExpandSqlMacros(const QString& sql, const std::vector<std::pair<QString, QString>>& macros);

// The list of the statement's own (outermost) ORDER BY, trimmed; empty when it has none.
QString SqlOrderBy(const QString& sql);
// The statement with its outermost ORDER BY list replaced by orderBy (removed when empty).
QString WithSqlOrderBy(const QString& sql, const QString& orderBy);

// The first table of the outermost FROM, as written; empty when there is none.
QString FirstFromTable(const QString& sql);

// The parts of a multi-part name (db..table gives an empty middle part).
QStringList SqlNameParts(const QString& name);

// value as a T-SQL string literal, single quotes doubled, with the N prefix when it holds a
// character outside ASCII, so that SQL Server keeps it whatever its code page.
QString QuotedUnicodeStr(const QString& value);
