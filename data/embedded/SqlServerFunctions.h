#pragma once
// SQL Server's built-in functions for the embedded backend.

struct sqlite3;

void RegisterSqlServerFunctions(sqlite3* db);
