#pragma once
// One statement of a batch while the translator's rewrite steps work on it: its tokens,
// navigation over them that skips blanks, the reach of expressions, and what the
// translation has found out so far.

#include "data/SqlTokenizer.h"
#include "data/embedded/ColumnTypes.h"
#include "data/embedded/TsqlTranslator.h"

#include <initializer_list>
#include <utility>
#include <vector>

// A table that the statement reads or writes, and the alias it goes by there.
struct TTableSource {
    QString Database;  // the attach name of its database
    QString Table;
    QString Alias;  // empty when it has none
};

class TTsqlStatement {
public:
    TTsqlStatement(TSqlTokens tokens, const TSiteCatalog& catalog, const QString& currentDatabase,
                   const IColumnTypes& columnTypes);

    TSqlTokens Tokens;
    TTranslatedStatement Result;
    bool Finished = false;  // set by a step after which no other applies
    std::vector<TTableSource> Tables;
    const TSiteCatalog& Catalog;
    const QString& CurrentDatabase;
    const IColumnTypes& ColumnTypes;

    int Size() const { return static_cast<int>(Tokens.size()); }
    bool Has(int i) const { return i >= 0 && i < Size(); }
    const TSqlToken& operator[](int i) const { return Tokens[i]; }
    // The next and the previous token that is no blank; Size() and -1 past the ends.
    int Next(int i) const;
    int Prev(int i) const;
    int First() const { return Next(-1); }
    bool Is(int i, QStringView keyword) const { return Has(i) && Tokens[i].Is(keyword); }
    bool IsAny(int i, std::initializer_list<QStringView> keywords) const;
    bool IsSymbol(int i, QStringView symbol) const { return Has(i) && Tokens[i].IsSymbol(symbol); }
    bool IsKind(int i, TSqlTokenKind kind) const { return Has(i) && Tokens[i].Kind == kind; }
    // Whether the statement is a CREATE statement, whose column definitions the expression
    // rewrites leave alone.
    bool IsCreate() const { return Is(First(), u"CREATE"); }

    // The ")" that closes the "(" at open, or Size() when it is missing; the "(" that opens
    // the ")" at close, or -1.
    int Closing(int open) const;
    int Opening(int close) const;
    // Where the query expression that contains position i ends: at the ")" that closes its
    // level, or at the end of the statement.
    int EndOfLevel(int i) const;
    // The first token at the level of from (from included) before limit that is one of
    // keywords, or limit.
    int FindAtLevel(int from, int limit, std::initializer_list<QStringView> keywords) const;
    // The row count after the TOP at top as written ("10", "(:Limit)"), and the position
    // after it; TOP without a count, PERCENT and WITH TIES are refused.
    std::pair<QString, int> TopCount(int top) const;
    // The comma-separated items between from and to (at the level of from), as [first, end) of each.
    std::vector<std::pair<int, int>> Items(int from, int to) const;

    // Expressions. A term is what binds tighter than + and -: a primary (literal, name,
    // call, parenthesis, CASE ... END) with its COLLATE, unary signs, * / % between.
    // Whether the token at i can end an operand, so that a + or - after it is binary.
    bool EndsOperand(int i) const;
    // The last token of the term that starts at start; the first of the term that ends at last.
    int TermEnd(int start) const;
    int TermStart(int last) const;
    // The declared type of the column that from..to names (qualified or not), found through
    // the statement's tables; empty for anything else, or when unknown.
    QString DeclaredTypeOf(int from, int to) const;

    TSqlTokens Slice(int from, int to) const { return {Tokens.begin() + from, Tokens.begin() + to}; }
    QString Text(int from, int to) const { return JoinTokens(Slice(from, to)); }
    void Replace(int from, int to, const TSqlTokens& tokens);

private:
    using TTokenTest = bool (*)(const TSqlToken&);
    // The token that balances the one at from, walking by step (1 or -1): ")" for "(", "("
    // for ")" walking back, END for CASE; Size() or -1 when there is none.
    int Balanced(int from, int step, TTokenTest opens, TTokenTest closes) const;
    int PrimaryEnd(int start) const;
    int PrimaryStart(int last) const;
    int MatchingEnd(int caseToken) const;
    int MatchingCase(int endToken) const;
};

// Token makers.
TSqlToken Word(const QString& text);
TSqlToken Symbol(const QString& text);
TSqlToken Space();
TSqlToken StringLiteral(const QString& value);
// A name as SQLite quotes it.
TSqlToken SqliteName(const QString& name);

// T-SQL's reserved words that the rewrites meet, which are never names of columns or functions.
bool IsReservedWord(const TSqlToken& token);

// The kind of a type as SQL Server names it ("VARCHAR(20)", "datetime"), by its name.
bool IsTextType(const QString& type);
bool IsDateType(const QString& type);

// Fails with EDatabaseError naming a construct that the embedded database cannot run.
[[noreturn]] void Unsupported(const QString& construct);
