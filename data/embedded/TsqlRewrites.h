#pragma once
// The rewrite steps of the T-SQL translator. Each rewrites one kind of construct of a
// statement into what SQLite runs with SQL Server's result, or refuses it by name; the
// translator runs them in the order of its list (TsqlTranslator.cpp).

#include "data/embedded/TsqlStatement.h"

using TRewriteStep = void (*)(TTsqlStatement&);

// Statements (TsqlRewriteStatements.cpp).
// DECLARE, EXEC, APPLY, variables, macros, ...: refused by name.
void RefuseUnsupported(TTsqlStatement& statement);
// {:RETURN_VALUE = CALL name;1 (:A, :B)}: a procedure of the records system.
void TranslateCall(TTsqlStatement& statement);
// SET CONTEXT_INFO and SET NOCOUNT do nothing here; other options are refused.
void TranslateSetOption(TTsqlStatement& statement);
// CREATE TABLE: text columns compare as SQL Server does and keep to their declared length,
// date columns hold day numbers only.
void DeclareColumns(TTsqlStatement& statement);
// The same for the definition of a table of the site's schema.
QString DeclareSqliteColumns(const QString& createTable);

// Tables (TsqlRewriteNames.cpp).
// Table hints (NOLOCK, INDEX(0), ...) and query hints (OPTION (...)) go; they change no result.
void RemoveHints(TTsqlStatement& statement);
// DELETE TOP (n) and UPDATE TOP (n) become a delete or update of n rows by row id;
// DELETE without FROM gets it.
void RewriteTopOfWrites(TTsqlStatement& statement);
// db..table, db.dbo.table, schema.table, [tempdb].[dbo].[##X] become the attached names;
// the statement's tables are recorded.
void ResolveNames(TTsqlStatement& statement);

// Queries (TsqlRewriteQueries.cpp).
// SELECT [DISTINCT] TOP n ... becomes SELECT [DISTINCT] ... LIMIT n.
void RewriteSelectTop(TTsqlStatement& statement);
// x = ANY (subquery) becomes x IN (subquery).
void RewriteAnyComparisons(TTsqlStatement& statement);
// SELECT alias = expression becomes SELECT expression AS alias.
void RewriteSelectItemAliases(TTsqlStatement& statement);
// ORDER BY x, where x is one item t.x of the select list, becomes ORDER BY t.x.
void QualifyOrderByNames(TTsqlStatement& statement);
// A scalar subquery FOR XML AUTO becomes a concatenation of its elements.
void RewriteForXmlAuto(TTsqlStatement& statement);

// Expressions (TsqlRewriteExpressions.cpp).
// CAST and CONVERT become the conversion functions, with the style and the source's type.
void RewriteConversions(TTsqlStatement& statement);
// ISNULL, LEFT, RIGHT, date parts, @@ROWCOUNT, CURRENT_TIMESTAMP as SQLite calls them.
void RewriteFunctions(TTsqlStatement& statement);
// a + b becomes qv_plus(a, b), which adds numbers and joins texts as SQL Server decides.
void RewritePlus(TTsqlStatement& statement);
// Text that SQLite would compare byte by byte (a literal, a function's result) compares
// in the site's collation; COLLATE names SQL Server's collation.
void CollateTextExpressions(TTsqlStatement& statement);
// column LIKE 'prefix%' on a text column also bounds the column, so that its index serves.
// The patterns, which the translation cache leaves in the statement, lose their N prefix.
void AddLikeRanges(TTsqlStatement& statement);
