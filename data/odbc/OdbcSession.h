#pragma once
// The SQL Server backend: Qt's ODBC driver over unixODBC and FreeTDS (or any
// SQL Server ODBC driver).
//
// A single SELECT streams its rows from the server; any other statement, batch or
// procedure call is read to its end first, so that every statement of it runs and
// output parameters arrive. Results must be released before their session.

#include "data/SqlSession.h"

std::unique_ptr<TSqlSession> OpenOdbcSession(const QString& connectionString, const TSessionOptions& options);
