#include "data/SqlBatch.h"

#include <QSet>

#include <algorithm>
#include <optional>

namespace {

const QSet<QString> StatementStarts = {
    "SELECT",    "INSERT", "UPDATE", "DELETE", "SET",      "USE",     "BEGIN",  "COMMIT",  "ROLLBACK",
    "SAVE",      "CREATE", "DROP",   "ALTER",  "TRUNCATE", "DECLARE", "EXEC",   "EXECUTE", "PRINT",
    "RAISERROR", "RETURN", "IF",     "WHILE",  "MERGE",    "GRANT",   "REVOKE", "DENY"};

// Words after which a statement cannot end: what follows them belongs to it.
const QSet<QString> ContinuingWords = {
    "UNION",  "ALL",    "EXCEPT",  "INTERSECT", "AS",     "FOR",    "OF",      "THEN", "ELSE",    "AND",
    "OR",     "NOT",    "IN",      "EXISTS",    "FROM",   "WHERE",  "BY",      "INTO", "SELECT",  "DISTINCT",
    "TOP",    "AFTER",  "INSTEAD", "WITH",      "IS",     "LIKE",   "BETWEEN", "WHEN", "CASE",    "JOIN",
    "HAVING", "VALUES", "TABLE",   "SET",       "UPDATE", "DELETE", "INSERT",  "EXEC", "EXECUTE", "ON"};

// The words of a statement's own level (outside parentheses) so far.
struct TStatementWords {
    QStringList Words;  // upper-cased
    bool Has(const char* word) const { return Words.contains(QLatin1String(word)); }
    QString At(qsizetype i) const { return Words.value(i); }
};

// Whether the statement holds other statements, or must be the whole batch: it is never cut.
bool HoldsStatements(const TStatementWords& s) {
    static const QSet<QString> transactionWords = {"TRAN", "TRANSACTION", "DISTRIBUTED"};
    static const QSet<QString> bodies = {"PROC", "PROCEDURE", "FUNCTION", "TRIGGER", "VIEW", "SCHEMA"};
    const QString first = s.At(0);
    return first == u"IF" || first == u"WHILE" || first == u"ELSE" ||
           (first == u"BEGIN" && !transactionWords.contains(s.At(1))) ||
           ((first == u"CREATE" || first == u"ALTER") && bodies.contains(s.At(1)));
}

// Whether word, at the start of a line of the statement s after the token previous, goes on
// with s instead of starting a statement of its own.
bool Continues(const TStatementWords& s, const TSqlToken& previous, const QString& word) {
    if (HoldsStatements(s))
        return true;
    if (previous.Kind == TSqlTokenKind::Symbol && previous.Text != u")")
        return true;
    const QString before = previous.Kind == TSqlTokenKind::Identifier ? previous.Text.toUpper() : QString();
    // ON ends SET NOCOUNT ON; elsewhere ON DELETE and ON UPDATE are a foreign key's actions.
    if (before == u"ON")
        return s.At(0) != u"SET" && (word == u"DELETE" || word == u"UPDATE");
    if (ContinuingWords.contains(before))
        return true;
    const QString first = s.At(0);
    const bool mainQueryYet = s.Has("SELECT") || s.Has("INSERT") || s.Has("UPDATE") || s.Has("DELETE");
    if (first == u"WITH" && !mainQueryYet)
        return word == u"SELECT" || word == u"INSERT" || word == u"UPDATE" || word == u"DELETE";
    if (first == u"INSERT" && !s.Has("SELECT") && !s.Has("VALUES") && !s.Has("EXEC") && !s.Has("EXECUTE") &&
        !s.Has("DEFAULT"))
        return word == u"SELECT" || word == u"EXEC" || word == u"EXECUTE";
    if (first == u"UPDATE" && !s.Has("SET"))
        return word == u"SET";
    if (first == u"ALTER")
        return word == u"DROP" || word == u"SET" || word == u"ALTER";
    return false;
}

bool EndsLine(const TSqlToken& token) {
    return token.IsBlank() && token.Text.contains(u'\n');
}

}  // namespace

bool StartsSqlStatement(const TSqlToken& token) {
    return token.Kind == TSqlTokenKind::Identifier && StatementStarts.contains(token.Text.toUpper());
}

std::vector<TSqlTokens> SplitSqlStatements(const TSqlTokens& tokens) {
    std::vector<TSqlTokens> statements;
    TSqlTokens current;
    TStatementWords words;
    std::optional<TSqlToken> previous;  // the statement's last token that is not blank
    bool lineBreak = false;
    int depth = 0;
    const auto finish = [&] {
        if (previous)
            statements.push_back(std::move(current));
        current.clear();
        words = {};
        previous.reset();
    };
    for (const TSqlToken& token : tokens) {
        if (token.IsSymbol(u"(") || token.IsSymbol(u"{"))
            ++depth;
        if ((token.IsSymbol(u")") || token.IsSymbol(u"}")) && depth > 0)
            --depth;
        if (depth == 0 && token.IsSymbol(u";")) {
            finish();
            continue;
        }
        if (token.IsBlank()) {
            lineBreak = lineBreak || EndsLine(token);
            current.push_back(token);
            continue;
        }
        if (depth == 0 && token.Kind == TSqlTokenKind::Identifier) {
            const QString word = token.Text.toUpper();
            if (previous && lineBreak && StatementStarts.contains(word) && !Continues(words, *previous, word))
                finish();
            words.Words.append(word);
        }
        current.push_back(token);
        previous = token;
        lineBreak = false;
    }
    finish();
    // Comments stay with their statement; the blanks around it go.
    const auto isSpace = [](const TSqlToken& token) { return token.Kind == TSqlTokenKind::Whitespace; };
    for (TSqlTokens& statement : statements) {
        while (isSpace(statement.back()))
            statement.pop_back();
        statement.erase(statement.begin(), std::find_if_not(statement.begin(), statement.end(), isSpace));
    }
    return statements;
}
