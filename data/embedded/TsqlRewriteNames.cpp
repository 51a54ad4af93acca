#include "data/QvErrors.h"
#include "data/embedded/TsqlRewrites.h"

#include <QSet>

namespace {

using TKind = TSqlTokenKind;

// Hints that change how SQL Server reads a table, never what it reads.
const QSet<QString> TableHints = {"NOLOCK",          "READUNCOMMITTED",
                                  "READCOMMITTED",   "READCOMMITTEDLOCK",
                                  "READPAST",        "ROWLOCK",
                                  "PAGLOCK",         "TABLOCK",
                                  "TABLOCKX",        "UPDLOCK",
                                  "XLOCK",           "HOLDLOCK",
                                  "NOWAIT",          "SERIALIZABLE",
                                  "REPEATABLEREAD",  "SNAPSHOT",
                                  "FORCESEEK",       "FORCESCAN",
                                  "NOEXPAND",        "KEEPIDENTITY",
                                  "KEEPDEFAULTS",    "IGNORE_CONSTRAINTS",
                                  "IGNORE_TRIGGERS", "INDEX"};

// The hint list in parentheses at open: NOLOCK, INDEX(0), INDEX = name, FORCESEEK(...).
// Gives the first word that is no hint, or an empty text when every one is.
QString FirstNonHint(const TTsqlStatement& s, int open, int close) {
    for (int i = s.Next(open); i < close; i = s.Next(i)) {
        if (s.IsSymbol(i, u","))
            continue;
        if (!s.IsKind(i, TKind::Identifier) || !TableHints.contains(s[i].Text.toUpper()))
            return s[i].Text;
        const int next = s.Next(i);
        if (s.IsSymbol(next, u"(")) {
            i = s.Closing(next);
        } else if (s.Is(i, u"INDEX") && s.IsSymbol(next, u"=")) {
            i = s.Next(next);
        }
    }
    return {};
}

TTableSource SourceOf(const TTsqlStatement& s, const QString& database, const QString& table, int after) {
    int alias = s.Next(after - 1);
    if (s.Is(alias, u"AS"))
        alias = s.Next(alias);
    const bool hasAlias = s.Has(alias) && s[alias].IsName() && !IsReservedWord(s[alias]);
    return {database, table, hasAlias ? s[alias].Name() : QString()};
}

class TNameResolver {
public:
    explicit TNameResolver(TTsqlStatement& statement) : s(statement) {}

    void Run() {
        std::vector<bool> fromList{false};  // per parenthesis level: inside a FROM list
        bool tableExpected = false;
        for (int i = 0; i < s.Size(); ++i) {
            const TSqlToken& token = s[i];
            if (token.IsBlank())
                continue;
            if (token.IsSymbol(u"(")) {
                fromList.push_back(false);
                tableExpected = false;
                continue;
            }
            if (token.IsSymbol(u")")) {
                if (fromList.size() > 1)
                    fromList.pop_back();
                continue;
            }
            if (token.IsSymbol(u",")) {
                tableExpected = fromList.back();
                continue;
            }
            if (s.IsAny(i, {u"FROM", u"JOIN", u"UPDATE", u"INTO", u"TABLE"})) {
                tableExpected = true;
                if (token.Is(u"FROM"))
                    fromList.back() = true;
                continue;
            }
            if (s.IsAny(i, {u"WHERE", u"GROUP", u"ORDER", u"HAVING", u"UNION", u"EXCEPT", u"INTERSECT", u"ON",
                            u"SET", u"FOR", u"SELECT", u"VALUES"}))
                fromList.back() = false;
            if (!token.IsName() || (i > 0 && s.IsSymbol(i - 1, u"."))) {
                tableExpected = false;
                continue;
            }
            const TSqlName name = ReadSqlName(s.Tokens, i);
            TSqlTokens replacement;
            if (tableExpected)
                replacement = TableName(name.Parts, s[name.End - 1], name.End);
            else if (s.IsSymbol(s.Next(name.End - 1), u"("))
                replacement = FunctionName(name.Parts, s[name.End - 1]);
            else
                replacement = ColumnName(name.Parts, i, name.End);
            tableExpected = false;
            s.Replace(i, name.End, replacement);
            i += static_cast<int>(replacement.size()) - 1;
        }
    }

private:
    TSqlTokens TableName(const QStringList& parts, const TSqlToken& table, int end) {
        if (parts.size() > 3)
            Unsupported(parts.join(u'.'));
        const QString tableName = parts.last();
        if (tableName.startsWith(u"##"))
            return TempTableName(parts);
        if (tableName.startsWith(u'#'))
            Unsupported(QStringLiteral("local temporary table ") + tableName);
        QString database = s.CurrentDatabase;
        QString schema;
        if (parts.size() == 3) {
            if (parts[0].compare(u"tempdb", Qt::CaseInsensitive) == 0)
                return TempTableName(parts);
            database = s.Catalog.Database(parts[0]);
            if (database.isEmpty())
                throw EDatabaseError(
                    QStringLiteral("Database '%1' does not exist in this site.").arg(parts[0]));
        }
        if (parts.size() >= 2)
            schema = SchemaOf(database, parts[parts.size() - 2]);
        s.Tables.push_back(SourceOf(s, TSiteCatalog::AttachName(database, schema), tableName, end));
        return QualifiedName(database, schema, table);
    }

    TSqlTokens TempTableName(const QStringList& parts) {
        if (parts.size() == 2 || (parts.size() == 3 && parts[0].compare(u"tempdb", Qt::CaseInsensitive) != 0))
            Unsupported(parts.join(u'.'));
        if (s.Result.Kind == TTranslatedStatement::TKind::Sql && !s.Result.Attachments.isEmpty())
            Unsupported(QStringLiteral("a statement over tempdb and other databases"));
        if (s.Result.Kind == TTranslatedStatement::TKind::TempTable &&
            s.Result.TempTable.compare(parts.last(), Qt::CaseInsensitive) != 0)
            Unsupported(QStringLiteral("a statement over two global temporary tables"));
        s.Result.Kind = TTranslatedStatement::TKind::TempTable;
        s.Result.TempTable = parts.last();
        return {{TSqlTokenKind::QuotedIdentifier, TempTablePlaceholder}};
    }

    // A schema other than dbo must be one of the database's own.
    QString SchemaOf(const QString& database, const QString& schema) {
        if (schema.isEmpty() || schema.compare(u"dbo", Qt::CaseInsensitive) == 0)
            return {};
        const QString known = s.Catalog.Schema(database, schema);
        if (known.isEmpty())
            throw EDatabaseError(
                QStringLiteral("Schema '%1' does not exist in database '%2'.").arg(schema, database));
        return known;
    }

    TSqlTokens QualifiedName(const QString& database, const QString& schema, const TSqlToken& last) {
        if (s.Result.Kind == TTranslatedStatement::TKind::TempTable)
            Unsupported(QStringLiteral("a statement over tempdb and other databases"));
        if (schema.isEmpty() && database.compare(s.CurrentDatabase, Qt::CaseInsensitive) == 0)
            return {last};
        const QString attachName = TSiteCatalog::AttachName(database, schema);
        if (!s.Result.Attachments.contains(attachName, Qt::CaseInsensitive))
            s.Result.Attachments.append(attachName);
        return {SqliteName(attachName), Symbol(QStringLiteral(".")), last};
    }

    TSqlTokens FunctionName(const QStringList& parts, const TSqlToken& function) {
        s.Result.Functions.append(parts.last().toUpper());
        return {function};
    }

    // schema.table.column and db.schema.table.column; shorter names are left alone.
    TSqlTokens ColumnName(const QStringList& parts, int from, int to) {
        const TSqlTokens original = s.Slice(from, to);
        if (parts.size() < 3)
            return original;
        if (parts.size() > 4)
            Unsupported(parts.join(u'.'));
        const bool withDatabase = parts.size() == 4;
        const QString database = withDatabase ? s.Catalog.Database(parts[0]) : s.CurrentDatabase;
        if (database.isEmpty())
            throw EDatabaseError(QStringLiteral("Database '%1' does not exist in this site.").arg(parts[0]));
        const QString schema = SchemaOf(database, parts[withDatabase ? 1 : 0]);
        TSqlTokens result = QualifiedName(database, schema, original[original.size() - 3]);
        result.insert(result.end(), original.end() - 2, original.end());
        return result;
    }

    TTsqlStatement& s;
};

// "WHERE rowid IN (SELECT rowid FROM table [WHERE condition] LIMIT count)" for the rows from
// position where (Size() when there is no condition) to the end.
QString FirstRowsCondition(const TTsqlStatement& s, const QString& table, int where, const QString& count) {
    const QString condition = where < s.Size() ? u' ' + s.Text(where, s.Size()).trimmed() : QString();
    return QStringLiteral("WHERE rowid IN (SELECT rowid FROM %1%2 LIMIT %3)").arg(table, condition, count);
}

void RewriteDelete(TTsqlStatement& s, int first) {
    int i = s.Next(first);
    QString count;
    if (s.Is(i, u"TOP"))
        std::tie(count, i) = s.TopCount(i);
    if (s.Is(i, u"FROM"))
        i = s.Next(i);
    if (!s.Has(i) || !s[i].IsName())
        Unsupported(QStringLiteral("DELETE without a table"));
    const int tableEnd = ReadSqlName(s.Tokens, i).End;
    const QString table = s.Text(i, tableEnd);
    if (s.FindAtLevel(tableEnd, s.Size(), {u"FROM", u"JOIN"}) < s.Size())
        Unsupported(QStringLiteral("DELETE with a FROM list"));
    const int where = s.FindAtLevel(tableEnd, s.Size(), {u"WHERE"});
    const QString rest =
        count.isEmpty() ? s.Text(tableEnd, s.Size()) : u' ' + FirstRowsCondition(s, table, where, count);
    s.Tokens = TokenizeSql(QStringLiteral("DELETE FROM ") + table + rest);
}

void RewriteUpdate(TTsqlStatement& s, int first) {
    const int top = s.Next(first);
    if (!s.Is(top, u"TOP"))
        return;
    const auto [count, table] = s.TopCount(top);
    if (!s.Has(table) || !s[table].IsName())
        Unsupported(QStringLiteral("UPDATE TOP without a table"));
    const int tableEnd = ReadSqlName(s.Tokens, table).End;
    const int set = s.FindAtLevel(tableEnd, s.Size(), {u"SET"});
    if (s.FindAtLevel(set, s.Size(), {u"FROM"}) < s.Size())
        Unsupported(QStringLiteral("UPDATE TOP with a FROM list"));
    const int where = s.FindAtLevel(set, s.Size(), {u"WHERE"});
    const QString tableText = s.Text(table, tableEnd);
    s.Tokens = TokenizeSql(QStringLiteral("UPDATE ") + tableText + u' ' + s.Text(set, where).trimmed() +
                           u' ' + FirstRowsCondition(s, tableText, where, count));
}

}  // namespace

void RemoveHints(TTsqlStatement& s) {
    for (int i = 0; i < s.Size(); ++i) {
        if (s.Is(i, u"OPTION") && s.IsSymbol(s.Next(i), u"(")) {
            s.Replace(i, s.Closing(s.Next(i)) + 1, {Space()});
            continue;
        }
        if (!s.IsSymbol(i, u"("))
            continue;
        const int close = s.Closing(i);
        const int before = s.Prev(i);
        const bool withHints = s.Is(before, u"WITH");
        if (close >= s.Size() || s.Next(i) >= close)
            continue;
        const QString nonHint = FirstNonHint(s, i, close);
        if (!nonHint.isEmpty()) {
            if (withHints)
                Unsupported(QStringLiteral("table hint ") + nonHint);
            continue;
        }
        s.Replace(withHints ? before : i, close + 1, {Space()});
    }
}

void RewriteTopOfWrites(TTsqlStatement& s) {
    const int first = s.First();
    if (s.Is(first, u"DELETE"))
        RewriteDelete(s, first);
    if (s.Is(first, u"UPDATE"))
        RewriteUpdate(s, first);
    if (s.Is(first, u"INSERT") && s.Is(s.Next(first), u"TOP"))
        Unsupported(QStringLiteral("INSERT TOP"));
}

void ResolveNames(TTsqlStatement& s) {
    TNameResolver(s).Run();
}
