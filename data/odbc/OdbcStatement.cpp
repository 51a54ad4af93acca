#include "data/odbc/OdbcStatement.h"

#include "data/SqlTokenizer.h"

namespace {

bool IsTemporaryName(const QString& name) {
    return name.startsWith(u'#');
}
bool IsGlobalTemporaryName(const QString& name) {
    return name.startsWith(QStringLiteral("##"));
}

// The next token after i that is not blank, or tokens.size().
size_t NextWord(const TSqlTokens& tokens, size_t i) {
    for (++i; i < tokens.size() && tokens[i].IsBlank(); ++i) {
    }
    return i;
}

// Notes what the statement starting at tokens[first] does to its connection.
void NoteSessionEffect(const TSqlTokens& tokens, size_t first, TOdbcStatement& statement) {
    const TSqlToken& word = tokens[first];
    if (word.Is(u"SET") || word.Is(u"USE"))
        statement.ChangesSession = true;
    const size_t second = NextWord(tokens, first);
    const size_t name = NextWord(tokens, second);
    if (!(word.Is(u"CREATE") || word.Is(u"DROP")) || second >= tokens.size() ||
        !tokens[second].Is(u"TABLE") || name >= tokens.size() || !tokens[name].IsName())
        return;
    const QString table = ReadSqlName(tokens, static_cast<int>(name)).Parts.last();
    if (!IsGlobalTemporaryName(table))
        return;
    (word.Is(u"CREATE") ? statement.CreatesGlobalTables : statement.DropsGlobalTables).append(table);
}

}  // namespace

TOdbcStatement ToOdbcStatement(const QString& sql) {
    const TSqlTokens tokens = TokenizeSql(sql);
    TOdbcStatement statement;
    TSqlTokens converted;
    int escapeDepth = 0;  // inside {...}, where ";" only ever separates a procedure's group number
    bool statementEnded = true;
    bool severalStatements = false;
    const TSqlToken* first = nullptr;

    for (size_t i = 0; i < tokens.size(); ++i) {
        const TSqlToken& token = tokens[i];
        if (token.IsBlank()) {
            converted.push_back(token);
            continue;
        }
        if (statementEnded) {
            severalStatements = first != nullptr;
            if (!first)
                first = &token;
            NoteSessionEffect(tokens, i, statement);
            statementEnded = false;
        }
        if (token.IsName() && IsTemporaryName(token.Name()) && !IsGlobalTemporaryName(token.Name()))
            statement.ChangesSession = true;
        if (token.IsSymbol(u"{")) {
            ++escapeDepth;
        } else if (token.IsSymbol(u"}") && escapeDepth > 0) {
            --escapeDepth;
        } else if (token.IsSymbol(u";")) {
            // Group 1 is the procedure itself; drivers that turn the call into an RPC choke on it.
            if (escapeDepth > 0 && i + 1 < tokens.size() && tokens[i + 1].Kind == TSqlTokenKind::Number &&
                tokens[i + 1].Text == u"1") {
                ++i;
                continue;
            }
            statementEnded = escapeDepth == 0;
            converted.push_back(token);
            continue;
        } else if (token.Kind == TSqlTokenKind::Parameter) {
            statement.ParamNames.append(token.Name());
            converted.push_back({TSqlTokenKind::Symbol, QStringLiteral("?")});
            continue;
        }
        converted.push_back(token);
    }
    statement.Sql = JoinTokens(converted);
    statement.SingleSelect = first && first->Is(u"SELECT") && !severalStatements;
    return statement;
}
