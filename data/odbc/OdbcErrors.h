#pragma once
// Database errors of the SQL Server backend, with the server's own message and
// native error number (7630 for a full-text syntax error, 1205 for a deadlock, ...).

#include "data/QvErrors.h"

class QSqlError;
class QSqlQuery;

// The driver's text without the "[unixODBC][FreeTDS][SQL Server]" prefixes, one line per message.
QString WithoutDriverPrefixes(const QString& text);

// The error of a statement that failed on query. Every diagnostic record of the
// statement counts: the native number is the first one given, since SQL Server may
// follow the real error with a generic one ("Statement(s) could not be prepared").
EDatabaseError StatementError(const QSqlQuery& query);

// An error reported by Qt for the connection (transactions, connect).
EDatabaseError DatabaseError(const QString& context, const QSqlError& error);
