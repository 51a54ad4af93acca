#include "site/tds/TdsStatements.h"

#include "data/SqlBatch.h"

namespace {

// The tokens that are not blank.
TSqlTokens Words(const QString& statement) {
    TSqlTokens words;
    for (TSqlToken& token : TokenizeSql(statement)) {
        if (!token.IsBlank())
            words.push_back(std::move(token));
    }
    return words;
}

bool IsAnyOf(const TSqlTokens& words, size_t at, std::initializer_list<QStringView> keywords) {
    if (at >= words.size())
        return false;
    for (const QStringView keyword : keywords) {
        if (words[at].Is(keyword))
            return true;
    }
    return false;
}

// SET option value, as clients set the session's options after the login; a variable, an
// assignment, CONTEXT_INFO or anything that holds another statement goes to the backend.
bool IsSessionOption(const TSqlTokens& words) {
    if (words.size() < 2 || words[1].Kind != TSqlTokenKind::Identifier || words[1].Is(u"CONTEXT_INFO") ||
        words[1].Is(u"NOCOUNT"))
        return false;
    return std::none_of(words.begin() + 2, words.end(), [](const TSqlToken& word) {
        return word.IsSymbol(u"=") || word.IsSymbol(u"(") || word.Kind == TSqlTokenKind::Variable ||
               StartsSqlStatement(word);
    });
}

}  // namespace

QStringList SplitBatch(const QString& sql) {
    QStringList statements;
    for (const TSqlTokens& statement : SplitSqlStatements(TokenizeSql(sql)))
        statements.append(JoinTokens(statement));
    return statements;
}

std::vector<TTdsParameterDeclaration> ParseParameterDeclarations(const QString& declarations) {
    std::vector<TTdsParameterDeclaration> parameters;
    int depth = 0;
    for (const TSqlToken& token : TokenizeSql(declarations)) {
        if (token.IsSymbol(u"("))
            ++depth;
        if (token.IsSymbol(u")"))
            --depth;
        if (depth > 0)
            continue;
        if (token.Kind == TSqlTokenKind::Variable)
            parameters.push_back({token.Name(), false});
        else if (!parameters.empty() && (token.Is(u"OUTPUT") || token.Is(u"OUT")))
            parameters.back().Output = true;
    }
    return parameters;
}

QString WithoutLiterals(const QString& sql) {
    TSqlTokens tokens = TokenizeSql(sql);
    for (TSqlToken& token : tokens) {
        if (token.Kind == TSqlTokenKind::String)
            token.Text = token.Text.startsWith(u'\'') ? QStringLiteral("'?'") : QStringLiteral("N'?'");
        else if (token.Kind == TSqlTokenKind::Number)
            token.Text = QStringLiteral("?");
    }
    return JoinTokens(tokens);
}

QString WithNamedParameters(const QString& sql, const QStringList& names) {
    TSqlTokens tokens = TokenizeSql(sql);
    for (TSqlToken& token : tokens) {
        if (token.Kind == TSqlTokenKind::Variable && names.contains(token.Name(), Qt::CaseInsensitive))
            token = {TSqlTokenKind::Parameter, u':' + token.Name()};
    }
    return JoinTokens(tokens);
}

TTdsSessionCommand SessionCommand(const QString& statement) {
    using TKind = TTdsSessionCommand::TKind;
    const TSqlTokens words = Words(statement);
    TTdsSessionCommand command;
    if (words.empty())
        return command;
    if (words[0].Is(u"USE") && words.size() == 2 && words[1].IsName()) {
        command.Kind = TKind::Use;
        command.Database = words[1].Name();
    } else if (words[0].Is(u"SET") && IsAnyOf(words, 1, {u"NOCOUNT"}) && words.size() == 3 &&
               IsAnyOf(words, 2, {u"ON", u"OFF"})) {
        command.Kind = TKind::SetNoCount;
        command.On = IsAnyOf(words, 2, {u"ON"});
    } else if (words[0].Is(u"SET") && IsSessionOption(words)) {
        // Session options (TEXTSIZE, ANSI_NULLS, QUOTED_IDENTIFIER, ...) that clients set after the
        // login; the embedded backend behaves as their defaults say.
        command.Kind = TKind::SetOption;
    } else if (words[0].Is(u"BEGIN") && IsAnyOf(words, 1, {u"TRAN", u"TRANSACTION"})) {
        command.Kind = TKind::BeginTransaction;
    } else if (words[0].Is(u"COMMIT") &&
               (words.size() == 1 || IsAnyOf(words, 1, {u"TRAN", u"TRANSACTION", u"WORK"}))) {
        command.Kind = TKind::Commit;
    } else if (words[0].Is(u"ROLLBACK") &&
               (words.size() == 1 || IsAnyOf(words, 1, {u"TRAN", u"TRANSACTION", u"WORK"}))) {
        command.Kind = TKind::Rollback;
    }
    return command;
}
