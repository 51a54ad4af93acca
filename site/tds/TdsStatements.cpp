#include "site/tds/TdsStatements.h"

#include "data/SqlTokenizer.h"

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

QString Joined(const TSqlTokens& tokens) {
    return JoinTokens(tokens).trimmed();
}

}  // namespace

QStringList SplitBatch(const QString& sql) {
    QStringList statements;
    TSqlTokens current;
    bool hasWords = false;
    int escapeDepth = 0;
    for (TSqlToken& token : TokenizeSql(sql)) {
        if (token.IsSymbol(u"{"))
            ++escapeDepth;
        if (token.IsSymbol(u"}") && escapeDepth > 0)
            --escapeDepth;
        if (token.IsSymbol(u";") && escapeDepth == 0) {
            if (hasWords)
                statements.append(Joined(current));
            current.clear();
            hasWords = false;
            continue;
        }
        hasWords = hasWords || !token.IsBlank();
        current.push_back(std::move(token));
    }
    if (hasWords)
        statements.append(Joined(current));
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
    } else if (words[0].Is(u"SET") && IsAnyOf(words, 1, {u"NOCOUNT"})) {
        command.Kind = TKind::SetNoCount;
        command.On = IsAnyOf(words, 2, {u"ON"});
    } else if (words[0].Is(u"SET") && !IsAnyOf(words, 1, {u"CONTEXT_INFO"})) {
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
