#pragma once
// The SQL Server backend: Qt's ODBC driver over unixODBC and FreeTDS (or any
// SQL Server ODBC driver).

#include "data/SqlSession.h"

std::unique_ptr<TSqlSession> OpenOdbcSession(const QString& connectionString, const TSessionOptions& options);
