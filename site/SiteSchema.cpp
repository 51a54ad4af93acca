#include "site/SiteSchema.h"

#include "data/QvErrors.h"
#include "data/SqlTokenizer.h"

#include <QFile>

#include <algorithm>

namespace {

using TKind = TSqlTokenKind;

const QStringList TextTypes = {"CHAR", "VARCHAR", "NCHAR", "NVARCHAR", "TEXT", "NTEXT"};
const QStringList DateTypes = {"DATETIME", "DATE", "SMALLDATETIME"};
const QStringList TableConstraints = {"PRIMARY", "UNIQUE", "CHECK", "CONSTRAINT", "FOREIGN"};

int NextSolid(const TSqlTokens& tokens, int i) {
    for (++i; i < static_cast<int>(tokens.size()) && tokens[i].IsBlank(); ++i) {
    }
    return i;
}

int Closing(const TSqlTokens& tokens, int open) {
    int depth = 0;
    for (int i = open; i < static_cast<int>(tokens.size()); ++i) {
        if (tokens[i].IsSymbol(u"("))
            ++depth;
        if (tokens[i].IsSymbol(u")") && --depth == 0)
            return i;
    }
    throw EQvError(QStringLiteral("Unbalanced parentheses in the site schema: %1").arg(JoinTokens(tokens)));
}

struct TInsertion {
    int Position;
    QString Text;
};

// What one column definition (tokens from..to, without the separating comma) needs inserted.
void DecorateColumn(const TSqlTokens& tokens, int from, int to, std::vector<TInsertion>& insertions) {
    const int name = NextSolid(tokens, from - 1);
    if (name >= to || TableConstraints.contains(tokens[name].Text, Qt::CaseInsensitive))
        return;
    const int type = NextSolid(tokens, name);
    if (type >= to)
        return;
    const QString typeName = tokens[type].Text.toUpper();
    int afterType = type + 1;
    if (const int open = NextSolid(tokens, type); open < to && tokens[open].IsSymbol(u"("))
        afterType = Closing(tokens, open) + 1;
    const bool hasCollation = std::any_of(tokens.begin() + from, tokens.begin() + to,
                                          [](const TSqlToken& t) { return t.Is(u"COLLATE"); });
    if (TextTypes.contains(typeName) && !hasCollation)
        insertions.push_back({afterType, QStringLiteral(" COLLATE NOCASE")});
    // Written without IN, for which SQLite builds a temporary table at every row written.
    if (DateTypes.contains(typeName)) {
        insertions.push_back(
            {to, QStringLiteral(" CHECK (typeof(%1) = 'real' OR typeof(%1) = 'integer' OR %1 IS NULL)")
                     .arg(tokens[name].Text)});
    }
}

enum class TStatementKind { Object, Index };

TStatementKind KindOf(const TSqlTokens& statement) {
    QStringList words;
    for (const TSqlToken& token : statement) {
        if (!token.IsBlank())
            words.append(token.Text.toUpper());
        if (words.size() == 3)
            break;
    }
    if (words.value(0) == u"CREATE" && (words.value(1) == u"TABLE" || words.value(1) == u"VIEW"))
        return TStatementKind::Object;
    if (words.value(0) == u"CREATE" && (words.value(1) == u"INDEX" || words.value(2) == u"INDEX"))
        return TStatementKind::Index;
    throw EQvError(
        QStringLiteral("The site schema holds a statement that is neither a table, a view nor an index: %1")
            .arg(JoinTokens(statement).trimmed()));
}

bool IsCreateTable(const TSqlTokens& statement) {
    const int first = NextSolid(statement, -1);
    return first < static_cast<int>(statement.size()) && statement[NextSolid(statement, first)].Is(u"TABLE");
}

std::vector<TSqlTokens> SplitStatements(const TSqlTokens& tokens) {
    std::vector<TSqlTokens> statements(1);
    int depth = 0;
    for (const TSqlToken& token : tokens) {
        if (token.IsSymbol(u"("))
            ++depth;
        if (token.IsSymbol(u")"))
            --depth;
        if (depth == 0 && token.IsSymbol(u";")) {
            statements.emplace_back();
            continue;
        }
        if (token.Kind != TKind::Comment)
            statements.back().push_back(token);
    }
    std::erase_if(statements, [](const TSqlTokens& statement) {
        return std::all_of(statement.begin(), statement.end(),
                           [](const TSqlToken& t) { return t.IsBlank(); });
    });
    return statements;
}

}  // namespace

const QStringList& SiteDatabaseNames() {
    static const QStringList names = {"Cfg", "EmpMast", "UserAccess", "DozizeDedozOdovov",
                                      "MNI", "MBI",     "VAZ",        "VAZ.MasterIndexes",
                                      "CAD", "OFFENSE", "MCT_WEB"};
    return names;
}

QString DecorateTableDefinition(const QString& createTable) {
    TSqlTokens tokens = TokenizeSql(createTable);
    const auto open =
        std::find_if(tokens.begin(), tokens.end(), [](const TSqlToken& t) { return t.IsSymbol(u"("); });
    if (open == tokens.end())
        return createTable;
    const int first = static_cast<int>(open - tokens.begin());
    const int close = Closing(tokens, first);
    std::vector<TInsertion> insertions;
    int itemStart = first + 1;
    int depth = 0;
    for (int i = first + 1; i <= close; ++i) {
        if (tokens[i].IsSymbol(u"("))
            ++depth;
        if (tokens[i].IsSymbol(u")"))
            --depth;
        if ((depth == 0 && tokens[i].IsSymbol(u",")) || i == close) {
            DecorateColumn(tokens, itemStart, i, insertions);
            itemStart = i + 1;
        }
    }
    // Later positions first, so that earlier ones stay valid.
    std::stable_sort(insertions.begin(), insertions.end(),
                     [](const TInsertion& a, const TInsertion& b) { return a.Position > b.Position; });
    for (const TInsertion& insertion : insertions)
        tokens.insert(tokens.begin() + insertion.Position, TSqlToken{TKind::Whitespace, insertion.Text});
    return JoinTokens(tokens);
}

TDatabaseSchema LoadDatabaseSchema(const QString& database) {
    QFile file(QStringLiteral(":/site/schema/%1.sql").arg(database));
    if (!file.open(QIODevice::ReadOnly))
        throw EQvError(QStringLiteral("The site has no database '%1'.").arg(database));
    TDatabaseSchema schema;
    for (const TSqlTokens& statement : SplitStatements(TokenizeSql(QString::fromUtf8(file.readAll())))) {
        const QString text = JoinTokens(statement).trimmed();
        if (KindOf(statement) == TStatementKind::Index)
            schema.Indexes.append(text);
        else
            schema.Objects.append(IsCreateTable(statement) ? DecorateTableDefinition(text) : text);
    }
    return schema;
}
