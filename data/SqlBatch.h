#pragma once
// The statements of a T-SQL batch. SQL Server needs no separator between statements: the
// next one starts where its first word stands. The embedded backend and the site's TDS
// endpoint cut a batch alike, so that no statement is run as part of another, nor dropped.

#include "data/SqlTokenizer.h"

#include <vector>

// The statements of tokens, each without its ";" and never blank. A statement ends at a ";"
// outside parentheses and braces (call escapes), and at a line break before a word that
// starts a statement (SELECT, UPDATE, SET, ...) unless the word continues the statement
// (UNION SELECT, INSERT ... SELECT, UPDATE ... SET, a CTE's query) or the statement holds
// others (IF, WHILE, a block, CREATE PROCEDURE).
std::vector<TSqlTokens> SplitSqlStatements(const TSqlTokens& tokens);

// Whether token is a word that starts a statement.
bool StartsSqlStatement(const TSqlToken& token);
