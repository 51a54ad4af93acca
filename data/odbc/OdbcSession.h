#pragma once
// The SQL Server backend: ODBC over unixODBC and FreeTDS (or any SQL Server ODBC driver
// that the site names).
//
// A statement with parameters is prepared once per connection and executed with its
// values bound (ASCII text as varchar); one without runs as a plain batch in the
// session's own scope. A single SELECT streams its rows from the server; any other
// statement, batch or procedure call is read to its end first, so that every statement of
// it runs and output parameters arrive. The connection serves one statement at a time:
// rows still unread when the next statement runs are read into memory first. Results
// must be released before their session. A session that ends leaves its connection to the
// next session of the same connection string, unless the connection still holds a record
// lock or other session state.

#include "data/SqlSession.h"

std::unique_ptr<TSqlSession> OpenOdbcSession(const QString& connectionString, const TSessionOptions& options);
