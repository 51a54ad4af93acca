#pragma once
// SQL Server's built-in functions for the embedded backend, registered on every SQLite
// connection so that the translated T-SQL computes what SQL Server would.
//
// Dates are REAL day numbers since 1900-01-01 (see data/SqlDateTime.h); the translator
// quotes date parts (DATEADD('dd', ...)) and calls LEFT and RIGHT by their quoted names
// ("LEFT"(...)), since SQLite reads the bare words as join keywords.

struct sqlite3;

// Throws EDatabaseError when SQLite refuses a registration.
void RegisterSqlServerFunctions(sqlite3* db);
