#include "data/odbc/OdbcStatement.h"

#include "data/SqlTokenizer.h"

TOdbcStatement ToOdbcStatement(const QString& sql) {
    const TSqlTokens tokens = TokenizeSql(sql);
    TOdbcStatement statement;
    TSqlTokens converted;
    int escapeDepth = 0;  // inside {...}, where ";" only ever separates a procedure's group number
    bool statementEnded = false;
    bool severalStatements = false;
    const TSqlToken* first = nullptr;

    for (size_t i = 0; i < tokens.size(); ++i) {
        const TSqlToken& token = tokens[i];
        if (token.IsBlank()) {
            converted.push_back(token);
            continue;
        }
        if (!first)
            first = &token;
        severalStatements = severalStatements || statementEnded;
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
