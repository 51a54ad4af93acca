#include "data/SqlText.h"

#include "data/SqlTokenizer.h"

#include <algorithm>

namespace {

// The position of the first token of the outermost "ORDER BY", or tokens.size().
int OrderByStart(const TSqlTokens& tokens) {
    int depth = 0;
    int found = static_cast<int>(tokens.size());
    for (int i = 0; i < static_cast<int>(tokens.size()); ++i) {
        if (tokens[i].IsSymbol(u"("))
            ++depth;
        if (tokens[i].IsSymbol(u")"))
            --depth;
        if (depth != 0 || !tokens[i].Is(u"ORDER"))
            continue;
        int next = i + 1;
        while (next < static_cast<int>(tokens.size()) && tokens[next].IsBlank())
            ++next;
        if (next < static_cast<int>(tokens.size()) && tokens[next].Is(u"BY"))
            found = i;
    }
    return found;
}

int ListStart(const TSqlTokens& tokens, int orderBy) {
    int i = orderBy + 1;
    while (!tokens[i].Is(u"BY"))
        ++i;
    return i + 1;
}

}  // namespace

QString ExpandSqlMacros(const QString& sql, const std::vector<std::pair<QString, QString>>& macros) {
    TSqlTokens tokens = TokenizeSql(sql);
    bool any = false;
    for (TSqlToken& token : tokens) {
        if (token.Kind != TSqlTokenKind::Macro)
            continue;
        QString value;
        for (const auto& [name, macroValue] : macros) {
            if (name.compare(token.Name(), Qt::CaseInsensitive) == 0)
                value = macroValue;
        }
        token = {TSqlTokenKind::Whitespace, value};
        any = true;
    }
    return any ? JoinTokens(tokens) : sql;
}

QString SqlOrderBy(const QString& sql) {
    const TSqlTokens tokens = TokenizeSql(sql);
    const int start = OrderByStart(tokens);
    if (start == static_cast<int>(tokens.size()))
        return {};
    const int list = ListStart(tokens, start);
    return JoinTokens(TSqlTokens(tokens.begin() + list, tokens.end())).trimmed();
}

QString WithSqlOrderBy(const QString& sql, const QString& orderBy) {
    const TSqlTokens tokens = TokenizeSql(sql);
    const int start = OrderByStart(tokens);
    QString head = JoinTokens(TSqlTokens(tokens.begin(), tokens.begin() + start));
    while (head.endsWith(u'\n') || head.endsWith(u' ') || head.endsWith(u'\r'))
        head.chop(1);
    return orderBy.trimmed().isEmpty() ? head : head + QStringLiteral("\nORDER BY ") + orderBy.trimmed();
}

QString FirstFromTable(const QString& sql) {
    const TSqlTokens tokens = TokenizeSql(sql);
    int depth = 0;
    for (int i = 0; i < static_cast<int>(tokens.size()); ++i) {
        if (tokens[i].IsSymbol(u"("))
            ++depth;
        if (tokens[i].IsSymbol(u")"))
            --depth;
        if (depth != 0 || !tokens[i].Is(u"FROM"))
            continue;
        int table = i + 1;
        while (table < static_cast<int>(tokens.size()) && tokens[table].IsBlank())
            ++table;
        if (table == static_cast<int>(tokens.size()) || !tokens[table].IsName())
            return {};
        const TSqlName name = ReadSqlName(tokens, table);
        return JoinTokens(TSqlTokens(tokens.begin() + table, tokens.begin() + name.End));
    }
    return {};
}

QStringList SqlNameParts(const QString& name) {
    const TSqlTokens tokens = TokenizeSql(name.trimmed());
    if (tokens.empty() || !tokens.front().IsName())
        return {name.trimmed()};
    return ReadSqlName(tokens, 0).Parts;
}

QString QuotedUnicodeStr(const QString& value) {
    const bool ascii = std::all_of(value.begin(), value.end(), [](QChar c) { return c.unicode() < 0x80; });
    return ascii ? QuotedStr(value) : u'N' + QuotedStr(value);
}
