#pragma once
// SQL Server's built-in functions for the embedded backend, registered on every SQLite
// connection so that the translated T-SQL computes what SQL Server would.
//
// Dates are REAL day numbers since 1900-01-01 (see data/SqlDateTime.h); the translator
// quotes date parts (DATEADD('dd', ...)) and calls LEFT and RIGHT by their quoted names
// ("LEFT"(...)), since SQLite reads the bare words as join keywords.

struct sqlite3;

// The collation of text as SQL Server's default compares it: without regard to case, with
// regard to accents, trailing blanks ignored (SqlServerCollation.h). The site's text columns
// are declared with it, and the translator applies it where SQLite would compare bytes.
inline constexpr char SqlServerCollationName[] = "CI_AS";

// Registers the functions, LIKE as SQL Server matches it, the collation, and the conversions
// the translator calls (SqlServerConversions.h); throws EDatabaseError when SQLite refuses one.
void RegisterSqlServerFunctions(sqlite3* db);
