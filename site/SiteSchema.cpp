#include "site/SiteSchema.h"

#include "data/QvErrors.h"
#include "data/SqlTokenizer.h"
#include "data/embedded/TsqlRewrites.h"

#include <QFile>

#include <algorithm>

namespace {

using TKind = TSqlTokenKind;

int NextSolid(const TSqlTokens& tokens, int i) {
    for (++i; i < static_cast<int>(tokens.size()) && tokens[i].IsBlank(); ++i) {
    }
    return i;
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
            schema.Objects.append(IsCreateTable(statement) ? DeclareSqliteColumns(text) : text);
    }
    return schema;
}
