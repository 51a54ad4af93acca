#include "data/embedded/SqlServerFunctions.h"
#include "data/embedded/TsqlRewrites.h"

#include <QSet>

namespace {

using TKind = TSqlTokenKind;

const QSet<QString> SizedTypes = {"CHAR", "VARCHAR", "NCHAR", "NVARCHAR", "BINARY", "VARBINARY"};
const QSet<QString> TableConstraints = {"PRIMARY", "UNIQUE", "CHECK", "CONSTRAINT", "FOREIGN"};

// What one column definition (from..to, without the separating comma) needs: the site's
// collation after a text type, a check of the length after a sized type, a check of the
// stored type after a date type. Returned as (position, text), the latest position first.
std::vector<std::pair<int, QString>> ColumnDecorations(const TTsqlStatement& s, int from, int to) {
    const int name = s.Next(from - 1);
    if (name >= to || TableConstraints.contains(s[name].Text.toUpper()))
        return {};
    const int type = s.Next(name);
    if (type >= to)
        return {};
    const QString typeName = s[type].Text.toUpper();
    const QString column = s[name].Text;
    int afterType = type + 1;
    QString length;
    if (const int open = s.Next(type); open < to && s.IsSymbol(open, u"(")) {
        afterType = s.Closing(open) + 1;
        if (s.IsKind(s.Next(open), TKind::Number))
            length = s[s.Next(open)].Text;
    }
    std::vector<std::pair<int, QString>> decorations;
    // Written with CASE, so that the function runs only for a value that is too long, and
    // without IN, for which SQLite builds a temporary table at every row written.
    if (SizedTypes.contains(typeName) && !length.isEmpty()) {
        decorations.emplace_back(
            to, QStringLiteral(" CHECK (CASE WHEN length(%1) > %2 THEN qv_fits(%1, %2) ELSE 1 END)")
                    .arg(column, length));
    }
    if (IsDateType(typeName)) {
        decorations.emplace_back(
            to, QStringLiteral(" CHECK (typeof(%1) = 'real' OR typeof(%1) = 'integer' OR %1 IS NULL)")
                    .arg(column));
    }
    const bool hasCollation = s.FindAtLevel(from, to, {u"COLLATE"}) < to;
    if (IsTextType(typeName) && !hasCollation)
        decorations.emplace_back(afterType,
                                 QStringLiteral(" COLLATE ") + QLatin1String(SqlServerCollationName));
    return decorations;
}

void DeclareColumnsOf(TTsqlStatement& s) {
    if (!s.Is(s.First(), u"CREATE") || !s.Is(s.Next(s.First()), u"TABLE"))
        return;
    int open = s.First();
    while (open < s.Size() && !s.IsSymbol(open, u"("))
        ++open;
    if (open >= s.Size())
        return;
    std::vector<std::pair<int, QString>> decorations;
    for (const auto& [from, to] : s.Items(s.Next(open), s.Closing(open))) {
        const auto column = ColumnDecorations(s, from, to);
        decorations.insert(decorations.begin(), column.begin(), column.end());
    }
    // Later positions first, so that earlier ones stay valid.
    std::stable_sort(decorations.begin(), decorations.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [position, text] : decorations)
        s.Replace(position, position, {{TKind::Whitespace, text}});
}

}  // namespace

void RefuseUnsupported(TTsqlStatement& s) {
    static const QSet<QString> keywords = {
        "APPLY",          "PIVOT",    "UNPIVOT",       "DECLARE",       "OPENQUERY", "OPENROWSET", "OPENXML",
        "CONTAINS",       "FREETEXT", "CONTAINSTABLE", "FREETEXTTABLE", "MERGE",     "EXEC",       "EXECUTE",
        "OPENDATASOURCE", "TRY_CAST", "TRY_CONVERT",   "OUTPUT",        "WHILE",     "GOTO"};
    for (const TSqlToken& token : s.Tokens) {
        if (token.Kind == TKind::Identifier && keywords.contains(token.Text.toUpper()))
            Unsupported(token.Text);
        if (token.Kind == TKind::Variable && token.Text.compare(u"@@ROWCOUNT", Qt::CaseInsensitive) != 0)
            Unsupported(token.Text);
        if (token.Kind == TKind::Macro)
            Unsupported(token.Text);
    }
}

void TranslateCall(TTsqlStatement& s) {
    int i = s.First();
    if (!s.IsSymbol(i, u"{"))
        return;
    TTranslatedStatement& result = s.Result;
    result.Kind = TTranslatedStatement::TKind::Call;
    s.Finished = true;
    i = s.Next(i);
    if (s.IsKind(i, TKind::Parameter) && s.IsSymbol(s.Next(i), u"=")) {
        result.ReturnParameter = s[i].Name();
        i = s.Next(s.Next(i));
    }
    if (!s.Is(i, u"CALL") || !(s.Has(s.Next(i)) && s[s.Next(i)].IsName()))
        Unsupported(JoinTokens(s.Tokens));
    const TSqlName name = ReadSqlName(s.Tokens, s.Next(i));
    result.Routine = name.Parts.last();
    i = s.Next(name.End - 1);
    if (s.IsSymbol(i, u";"))
        i = s.Next(s.Next(i));  // the procedure's version number
    if (s.IsSymbol(i, u"(")) {
        const int close = s.Closing(i);
        for (int a = s.Next(i); a < close; a = s.Next(a)) {
            if (s.IsSymbol(a, u","))
                continue;
            if (!s.IsKind(a, TKind::Parameter))
                Unsupported(QStringLiteral("CALL with literal arguments"));
            result.Arguments.append(s[a].Name());
        }
        i = s.Next(close);
    }
    if (!s.IsSymbol(i, u"}"))
        Unsupported(JoinTokens(s.Tokens));
}

void TranslateSetOption(TTsqlStatement& s) {
    const int first = s.First();
    if (!s.Is(first, u"SET"))
        return;
    const int option = s.Next(first);
    if (!s.Is(option, u"CONTEXT_INFO") && !s.Is(option, u"NOCOUNT"))
        Unsupported(QStringLiteral("SET ") + (s.Has(option) ? s[option].Text : QString()));
    // One value and nothing after it, which would otherwise be dropped unread.
    const int value = s.Next(option);
    const bool valid =
        s.Is(option, u"NOCOUNT") ? s.IsAny(value, {u"ON", u"OFF"}) : s.Has(value) && !s[value].IsName();
    if (!valid || s.Has(s.Next(value)))
        Unsupported(s.Text(first, s.Size()).simplified());
    s.Result.Kind = TTranslatedStatement::TKind::NoOp;
    s.Finished = true;
}

void DeclareColumns(TTsqlStatement& s) {
    DeclareColumnsOf(s);
}

QString DeclareSqliteColumns(const QString& createTable) {
    const TSiteCatalog noDatabases;
    const QString noDatabase;
    const TSiteColumnTypes noTypes(noDatabases);
    TTsqlStatement statement(TokenizeSql(createTable), noDatabases, noDatabase, noTypes);
    DeclareColumnsOf(statement);
    return JoinTokens(statement.Tokens);
}
