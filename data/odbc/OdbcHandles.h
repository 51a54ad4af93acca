#pragma once
// Owners of ODBC handles, and the database errors that a handle's diagnostics describe
// (the server's own message and native error number: 2714 for an object that exists,
// 1205 for a deadlock, ...).

#include "data/QvErrors.h"

#include <sql.h>
#include <sqlext.h>

class TOdbcHandle {
public:
    // Allocates a handle of the given type under parent; fails with EDatabaseError.
    TOdbcHandle(SQLSMALLINT type, SQLHANDLE parent);
    ~TOdbcHandle();
    TOdbcHandle(const TOdbcHandle&) = delete;
    TOdbcHandle& operator=(const TOdbcHandle&) = delete;

    SQLHANDLE Get() const { return FHandle; }
    SQLSMALLINT Type() const { return FType; }
    // Forgets the handle without freeing it (a forked child must not touch its parent's connections).
    void Abandon() { FHandle = SQL_NULL_HANDLE; }

private:
    SQLSMALLINT FType;
    SQLHANDLE FHandle = SQL_NULL_HANDLE;
};

// The process's ODBC environment (ODBC 3 behaviour).
SQLHENV OdbcEnvironment();

// The error that the handle's diagnostic records describe, one line per message; context,
// when given, comes first. The native number is the first one given, since SQL Server may
// follow the real error with a generic one ("Statement(s) could not be prepared").
EDatabaseError OdbcError(const TOdbcHandle& handle, const QString& context = {});

// Throws OdbcError unless result is a success.
void CheckOdbc(SQLRETURN result, const TOdbcHandle& handle, const QString& context = {});

// The driver's text without the "[unixODBC][FreeTDS][SQL Server]" prefixes, one line per message.
QString WithoutDriverPrefixes(const QString& text);

// Texts as ODBC's wide functions take and give them (UTF-16).
const SQLWCHAR* WideText(const QString& text);
QString FromWideText(const SQLWCHAR* text, qsizetype length);
