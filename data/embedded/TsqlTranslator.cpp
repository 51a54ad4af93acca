#include "data/embedded/TsqlTranslator.h"

#include "data/QvErrors.h"
#include "data/SqlDateTime.h"
#include "data/SqlTokenizer.h"

#include <QSet>

#include <map>

namespace {

using TKind = TSqlTokenKind;

[[noreturn]] void Unsupported(const QString& construct) {
    throw EDatabaseError(QStringLiteral("The embedded database cannot run the T-SQL construct '%1'.").arg(construct));
}

TSqlToken Word(const QString& text) { return {TKind::Identifier, text}; }
TSqlToken Symbol(const QString& text) { return {TKind::Symbol, text}; }
TSqlToken Space() { return {TKind::Whitespace, QStringLiteral(" ")}; }
TSqlToken StringLiteral(const QString& value) { return {TKind::String, QuotedStr(value)}; }
TSqlToken SqliteName(const QString& name) {
    return {TKind::QuotedIdentifier, u'"' + QString(name).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"'};
}

bool IsKeywordIn(const TSqlToken& token, std::initializer_list<const char16_t*> keywords) {
    for (const char16_t* keyword : keywords) {
        if (token.Is(keyword)) return true;
    }
    return false;
}

// Navigation over the tokens of one statement; blanks are skipped.
class TTokenWalker {
public:
    explicit TTokenWalker(TSqlTokens& tokens) : T(tokens) {}

    int Size() const { return static_cast<int>(T.size()); }
    int Next(int i) const {
        for (++i; i < Size() && T[i].IsBlank(); ++i) {
        }
        return i;
    }
    int Prev(int i) const {
        for (--i; i >= 0 && T[i].IsBlank(); --i) {
        }
        return i;
    }
    int First() const { return Next(-1); }
    bool Is(int i, QStringView keyword) const { return i >= 0 && i < Size() && T[i].Is(keyword); }
    bool IsSymbol(int i, QStringView symbol) const { return i >= 0 && i < Size() && T[i].IsSymbol(symbol); }
    // The ")" that closes the "(" at open, or Size() when it is missing.
    int Closing(int open) const {
        int depth = 0;
        for (int i = open; i < Size(); ++i) {
            if (T[i].IsSymbol(u"(")) ++depth;
            if (T[i].IsSymbol(u")") && --depth == 0) return i;
        }
        return Size();
    }
    // Where the query expression that contains position i ends: at the ")" that closes its
    // level, or at the end of the statement.
    int EndOfLevel(int i) const {
        int depth = 0;
        for (; i < Size(); ++i) {
            if (T[i].IsSymbol(u"(")) ++depth;
            if (T[i].IsSymbol(u")") && --depth < 0) return i;
        }
        return Size();
    }
    // The position of the first token at the same level as from (and after it) that is one of
    // keywords, or limit.
    int FindAtLevel(int from, int limit, std::initializer_list<const char16_t*> keywords) const {
        int depth = 0;
        for (int i = from; i < limit; ++i) {
            if (T[i].IsSymbol(u"(")) ++depth;
            if (T[i].IsSymbol(u")")) --depth;
            if (depth == 0 && IsKeywordIn(T[i], keywords)) return i;
        }
        return limit;
    }

    void Replace(int from, int to, const TSqlTokens& tokens) {
        T.erase(T.begin() + from, T.begin() + to);
        T.insert(T.begin() + from, tokens.begin(), tokens.end());
    }

    TSqlTokens& T;
};

class TStatementTranslator {
public:
    TStatementTranslator(const TSiteCatalog& catalog, const QString& currentDatabase, TSqlTokens tokens)
        : FCatalog(catalog), FCurrentDatabase(currentDatabase), FTokens(std::move(tokens)), W(FTokens) {}

    TTranslatedStatement Run() {
        RejectUnsupported();
        if (TranslateCall() || TranslateNoOp()) return FResult;
        RemoveTableHints();
        ResolveNames();
        RewriteTop();
        RewriteAnyComparisons();
        RewriteSelectItemAliases();
        QualifyOrderByNames();
        RewriteForXmlAuto();
        RewriteFunctions();
        FResult.Sql = JoinTokens(FTokens).trimmed();
        return FResult;
    }

private:
    void RejectUnsupported() {
        static const QSet<QString> keywords = {
            "APPLY",     "PIVOT",    "UNPIVOT",       "DECLARE",         "OPENQUERY",     "OPENROWSET",
            "OPENXML",   "CONTAINS", "FREETEXT",      "CONTAINSTABLE",   "FREETEXTTABLE", "MERGE",
            "EXEC",      "EXECUTE",  "OPENDATASOURCE"};
        for (int i = 0; i < W.Size(); ++i) {
            const TSqlToken& token = FTokens[i];
            if (token.Kind == TKind::Identifier && keywords.contains(token.Text.toUpper())) Unsupported(token.Text);
            if (token.Kind == TKind::Variable && token.Text.compare(u"@@ROWCOUNT", Qt::CaseInsensitive) != 0)
                Unsupported(token.Text);
            if (token.Kind == TKind::Macro) Unsupported(token.Text);
        }
    }

    // {:RETURN_VALUE = CALL name;1 (:A, :B)}
    bool TranslateCall() {
        int i = W.First();
        if (!W.IsSymbol(i, u"{")) return false;
        FResult.Kind = TTranslatedStatement::TKind::Call;
        i = W.Next(i);
        if (i < W.Size() && FTokens[i].Kind == TKind::Parameter && W.IsSymbol(W.Next(i), u"=")) {
            FResult.ReturnParameter = FTokens[i].Name();
            i = W.Next(W.Next(i));
        }
        if (!W.Is(i, u"CALL") || !(W.Next(i) < W.Size() && FTokens[W.Next(i)].IsName())) Unsupported(JoinTokens(FTokens));
        const TSqlName name = ReadSqlName(FTokens, W.Next(i));
        FResult.Routine = name.Parts.last();
        i = W.Next(name.End - 1);
        if (W.IsSymbol(i, u";")) i = W.Next(W.Next(i));  // the procedure's version number
        if (W.IsSymbol(i, u"(")) {
            const int close = W.Closing(i);
            for (int a = W.Next(i); a < close; a = W.Next(a)) {
                if (FTokens[a].IsSymbol(u",")) continue;
                if (FTokens[a].Kind != TKind::Parameter) Unsupported(QStringLiteral("CALL with literal arguments"));
                FResult.Arguments.append(FTokens[a].Name());
            }
            i = W.Next(close);
        }
        if (!W.IsSymbol(i, u"}")) Unsupported(JoinTokens(FTokens));
        return true;
    }

    bool TranslateNoOp() {
        const int first = W.First();
        if (!W.Is(first, u"SET")) return false;
        const int option = W.Next(first);
        if (!W.Is(option, u"CONTEXT_INFO") && !W.Is(option, u"NOCOUNT"))
            Unsupported(QStringLiteral("SET ") + (option < W.Size() ? FTokens[option].Text : QString()));
        FResult.Kind = TTranslatedStatement::TKind::NoOp;
        return true;
    }

    // (READUNCOMMITTED), (NOLOCK), WITH (NOLOCK, ROWLOCK), ...
    void RemoveTableHints() {
        static const QSet<QString> hints = {"NOLOCK",   "READUNCOMMITTED", "READCOMMITTED", "READPAST",
                                            "ROWLOCK",  "PAGLOCK",         "TABLOCK",       "TABLOCKX",
                                            "UPDLOCK",  "XLOCK",           "HOLDLOCK",      "NOWAIT",
                                            "SERIALIZABLE", "REPEATABLEREAD", "READCOMMITTEDLOCK"};
        for (int i = 0; i < W.Size(); ++i) {
            if (!FTokens[i].IsSymbol(u"(")) continue;
            const int close = W.Closing(i);
            bool allHints = close < W.Size() && W.Next(i) < close;
            for (int h = W.Next(i); allHints && h < close; h = W.Next(h))
                allHints = FTokens[h].IsSymbol(u",") || hints.contains(FTokens[h].Text.toUpper());
            if (!allHints) continue;
            const int before = W.Prev(i);
            W.Replace(W.Is(before, u"WITH") ? before : i, close + 1, {Space()});
        }
    }

    // Table names become the attached SQLite databases; three- and four-part column
    // names likewise; database and owner prefixes of function names are dropped.
    void ResolveNames() {
        std::vector<bool> fromList{false};  // per parenthesis level: inside a FROM list
        bool tableExpected = false;
        for (int i = 0; i < W.Size(); ++i) {
            const TSqlToken& token = FTokens[i];
            if (token.IsBlank()) continue;
            if (token.IsSymbol(u"(")) {
                fromList.push_back(false);
                tableExpected = false;
                continue;
            }
            if (token.IsSymbol(u")")) {
                if (fromList.size() > 1) fromList.pop_back();
                continue;
            }
            if (token.IsSymbol(u",")) {
                tableExpected = fromList.back();
                continue;
            }
            if (IsKeywordIn(token, {u"FROM", u"JOIN", u"UPDATE", u"INTO", u"TABLE"})) {
                tableExpected = true;
                if (token.Is(u"FROM")) fromList.back() = true;
                continue;
            }
            if (IsKeywordIn(token, {u"WHERE", u"GROUP", u"ORDER", u"HAVING", u"UNION", u"EXCEPT", u"INTERSECT", u"ON",
                                    u"SET", u"FOR", u"SELECT", u"VALUES"}))
                fromList.back() = false;
            if (!token.IsName() || (i > 0 && FTokens[i - 1].IsSymbol(u"."))) {
                tableExpected = false;
                continue;
            }
            const TSqlName name = ReadSqlName(FTokens, i);
            TSqlTokens replacement;
            if (tableExpected)
                replacement = ResolveTableName(name.Parts, FTokens[name.End - 1]);
            else if (W.IsSymbol(W.Next(name.End - 1), u"("))
                replacement = ResolveFunctionName(name.Parts, FTokens[name.End - 1]);
            else
                replacement = ResolveColumnName(name.Parts, FTokens, i, name.End);
            tableExpected = false;
            W.Replace(i, name.End, replacement);
            i += static_cast<int>(replacement.size()) - 1;
        }
    }

    TSqlTokens ResolveTableName(const QStringList& parts, const TSqlToken& table) {
        if (parts.size() > 3) Unsupported(parts.join(u'.'));
        const QString tableName = parts.last();
        if (tableName.startsWith(u"##")) return TempTableName(parts);
        if (tableName.startsWith(u'#')) Unsupported(QStringLiteral("local temporary table ") + tableName);
        QString database = FCurrentDatabase;
        QString schema;
        if (parts.size() == 3) {
            database = FCatalog.Database(parts[0]);
            if (parts[0].compare(u"tempdb", Qt::CaseInsensitive) == 0) return TempTableName(parts);
            if (database.isEmpty())
                throw EDatabaseError(QStringLiteral("Database '%1' does not exist in this site.").arg(parts[0]));
        }
        if (parts.size() >= 2) schema = SchemaOf(database, parts[parts.size() - 2]);
        return QualifiedName(database, schema, table);
    }

    TSqlTokens TempTableName(const QStringList& parts) {
        if (parts.size() == 2 || (parts.size() == 3 && parts[0].compare(u"tempdb", Qt::CaseInsensitive) != 0))
            Unsupported(parts.join(u'.'));
        if (FResult.Kind == TTranslatedStatement::TKind::Sql && !FResult.Attachments.isEmpty())
            Unsupported(QStringLiteral("a statement over tempdb and other databases"));
        FResult.Kind = TTranslatedStatement::TKind::TempTable;
        FResult.TempTable = parts.last();
        return {SqliteName(parts.last())};
    }

    // A schema other than dbo must be one of the database's own.
    QString SchemaOf(const QString& database, const QString& schema) {
        if (schema.isEmpty() || schema.compare(u"dbo", Qt::CaseInsensitive) == 0) return {};
        const QString known = FCatalog.Schema(database, schema);
        if (known.isEmpty())
            throw EDatabaseError(QStringLiteral("Schema '%1' does not exist in database '%2'.").arg(schema, database));
        return known;
    }

    TSqlTokens QualifiedName(const QString& database, const QString& schema, const TSqlToken& last) {
        if (FResult.Kind == TTranslatedStatement::TKind::TempTable)
            Unsupported(QStringLiteral("a statement over tempdb and other databases"));
        if (schema.isEmpty() && database.compare(FCurrentDatabase, Qt::CaseInsensitive) == 0) return {last};
        const QString attachName = TSiteCatalog::AttachName(database, schema);
        if (!FResult.Attachments.contains(attachName, Qt::CaseInsensitive)) FResult.Attachments.append(attachName);
        return {SqliteName(attachName), Symbol(QStringLiteral(".")), last};
    }

    TSqlTokens ResolveFunctionName(const QStringList& parts, const TSqlToken& function) {
        FResult.Functions.append(parts.last().toUpper());
        return {function};
    }

    // schema.table.column and db.schema.table.column; shorter names are left alone.
    TSqlTokens ResolveColumnName(const QStringList& parts, const TSqlTokens& t, int from, int to) {
        const TSqlTokens original(t.begin() + from, t.begin() + to);
        if (parts.size() < 3) return original;
        if (parts.size() > 4) Unsupported(parts.join(u'.'));
        const bool withDatabase = parts.size() == 4;
        const QString database = withDatabase ? FCatalog.Database(parts[0]) : FCurrentDatabase;
        if (database.isEmpty())
            throw EDatabaseError(QStringLiteral("Database '%1' does not exist in this site.").arg(parts[0]));
        const QString schema = SchemaOf(database, parts[withDatabase ? 1 : 0]);
        TSqlTokens result = QualifiedName(database, schema, original[original.size() - 3]);
        result.insert(result.end(), original.end() - 2, original.end());
        return result;
    }

    // SELECT [DISTINCT] TOP n ... becomes SELECT [DISTINCT] ... LIMIT n at the end of that query.
    void RewriteTop() {
        for (int s = W.Size() - 1; s >= 0; --s) {
            if (!FTokens[s].Is(u"SELECT")) continue;
            int top = W.Next(s);
            if (W.Is(top, u"DISTINCT") || W.Is(top, u"ALL")) top = W.Next(top);
            if (!W.Is(top, u"TOP")) continue;
            int count = W.Next(top);
            int after = W.Next(count);
            QString limit;
            if (W.IsSymbol(count, u"(")) {
                const int close = W.Closing(count);
                limit = JoinTokens(TSqlTokens(FTokens.begin() + count, FTokens.begin() + std::min(close + 1, W.Size())));
                after = W.Next(close);
            } else if (count < W.Size() && (FTokens[count].Kind == TKind::Number || FTokens[count].Kind == TKind::Parameter)) {
                limit = FTokens[count].Text;
            } else {
                Unsupported(QStringLiteral("TOP without a row count"));
            }
            if (W.Is(after, u"PERCENT") || (W.Is(after, u"WITH") && W.Is(W.Next(after), u"TIES")))
                Unsupported(QStringLiteral("TOP ") + FTokens[after].Text);
            const int end = W.EndOfLevel(s);
            if (W.FindAtLevel(s, end, {u"UNION", u"EXCEPT", u"INTERSECT"}) < end)
                Unsupported(QStringLiteral("TOP in one query of a UNION"));
            W.Replace(end, end, {Space(), Word(QStringLiteral("LIMIT")), Space(), Word(limit)});
            W.Replace(top, after, {});
        }
    }

    // x = ANY (subquery) becomes x IN (subquery).
    void RewriteAnyComparisons() {
        for (int i = 0; i < W.Size(); ++i) {
            const int any = W.Next(i);
            if (FTokens[i].IsSymbol(u"=") && W.Is(any, u"ANY") && W.IsSymbol(W.Next(any), u"("))
                W.Replace(i, any + 1, {Word(QStringLiteral("IN"))});
        }
    }

    // SELECT alias = expression, ... becomes SELECT expression AS alias, ...
    void RewriteSelectItemAliases() {
        for (int s = 0; s < W.Size(); ++s) {
            if (!FTokens[s].Is(u"SELECT")) continue;
            int item = W.Next(s);
            if (W.Is(item, u"DISTINCT") || W.Is(item, u"ALL")) item = W.Next(item);
            const int listEnd = W.FindAtLevel(item, W.EndOfLevel(s), {u"FROM", u"INTO", u"WHERE", u"UNION", u"EXCEPT",
                                                                         u"INTERSECT", u"ORDER", u"GROUP", u"LIMIT"});
            int end = listEnd;
            while (item < end) {
                int itemEnd = item;
                for (int depth = 0; itemEnd < end; ++itemEnd) {
                    if (FTokens[itemEnd].IsSymbol(u"(")) ++depth;
                    if (FTokens[itemEnd].IsSymbol(u")")) --depth;
                    if (depth == 0 && FTokens[itemEnd].IsSymbol(u",")) break;
                }
                const int equals = W.Next(item);
                if (FTokens[item].IsName() && W.IsSymbol(equals, u"=") && equals < itemEnd) {
                    // The blanks after the expression stay where they are: the last item is
                    // followed by FROM or ORDER without a comma between.
                    const int expressionEnd = W.Prev(itemEnd) + 1;
                    TSqlTokens moved(FTokens.begin() + W.Next(equals), FTokens.begin() + expressionEnd);
                    moved.insert(moved.end(), {Space(), Word(QStringLiteral("AS")), Space(), FTokens[item]});
                    const int oldSize = W.Size();
                    W.Replace(item, expressionEnd, moved);
                    itemEnd += W.Size() - oldSize;
                    end += W.Size() - oldSize;
                }
                item = itemEnd < end ? W.Next(itemEnd) : end;
            }
        }
    }

    // SQL Server resolves ORDER BY x against the select list first, so x may stand for the
    // item t.x although other tables of the query have an x too; SQLite would find x
    // ambiguous. Such an x becomes t.x. Compound queries are left as they are.
    void QualifyOrderByNames() {
        for (int s = 0; s < W.Size(); ++s) {
            if (!FTokens[s].Is(u"SELECT") || IsKeywordIn(FTokens[std::max(0, W.Prev(s))], {u"UNION", u"ALL", u"EXCEPT", u"INTERSECT"}))
                continue;
            const int end = W.EndOfLevel(s);
            const int order = W.FindAtLevel(s, end, {u"ORDER"});
            if (order >= end || !W.Is(W.Next(order), u"BY") || W.FindAtLevel(s, order, {u"UNION", u"EXCEPT", u"INTERSECT"}) < order)
                continue;
            const int listEnd = W.FindAtLevel(s, order, {u"FROM"});
            QStringList aliases;
            std::map<QString, std::vector<TSqlTokens>> qualified;  // by the upper-cased last part
            for (const auto& [from, to] : Items(W.Next(s), listEnd)) {
                const TSqlName name = ReadSqlName(FTokens, from);
                if (FTokens[from].IsName() && name.Parts.size() > 1 && W.Next(name.End - 1) >= to)
                    qualified[name.Parts.last().toUpper()].emplace_back(FTokens.begin() + from, FTokens.begin() + name.End);
                else if (W.Prev(to) > from && FTokens[W.Prev(to)].IsName())
                    aliases.append(FTokens[W.Prev(to)].Name().toUpper());
            }
            const int orderEnd = W.FindAtLevel(order, end, {u"LIMIT"});
            const auto items = Items(W.Next(W.Next(order)), orderEnd);
            for (auto item = items.rbegin(); item != items.rend(); ++item) {
                const int name = item->first;
                const int after = W.Next(name);
                if (!FTokens[name].IsName() || (after < item->second && !W.Is(after, u"ASC") && !W.Is(after, u"DESC")))
                    continue;
                const QString key = FTokens[name].Name().toUpper();
                const auto match = qualified.find(key);
                if (!aliases.contains(key) && match != qualified.end() && match->second.size() == 1)
                    W.Replace(name, name + 1, match->second.front());
            }
        }
    }

    // The comma-separated items between from and to (at the level of from), as [first, end) of each.
    std::vector<std::pair<int, int>> Items(int from, int to) const {
        std::vector<std::pair<int, int>> items;
        int start = from;
        for (int i = from, depth = 0; i <= to; ++i) {
            if (i < to && FTokens[i].IsSymbol(u"(")) ++depth;
            if (i < to && FTokens[i].IsSymbol(u")")) --depth;
            if (i == to || (depth == 0 && FTokens[i].IsSymbol(u","))) {
                const int first = i > start ? W.Next(start - 1) : i;
                if (first < i) items.emplace_back(first, i);
                start = i + 1;
            }
        }
        return items;
    }

    // SELECT a, b FROM t AS e WHERE ... FOR XML AUTO becomes one text of <e a="..." b="..."/> elements.
    void RewriteForXmlAuto() {
        for (int f = 0; f < W.Size(); ++f) {
            if (!FTokens[f].Is(u"FOR") || !W.Is(W.Next(f), u"XML")) continue;
            const int mode = W.Next(W.Next(f));
            if (!W.Is(mode, u"AUTO") || W.Next(mode) < W.EndOfLevel(f)) Unsupported(QStringLiteral("FOR XML"));
            int select = f;
            for (int depth = 0; select >= 0; --select) {
                if (FTokens[select].IsSymbol(u")")) ++depth;
                if (FTokens[select].IsSymbol(u"(")) --depth;
                if (depth == 0 && FTokens[select].Is(u"SELECT")) break;
            }
            if (select < 0) Unsupported(QStringLiteral("FOR XML"));
            const int from = W.FindAtLevel(select, f, {u"FROM"});
            W.Replace(f, mode + 1, {});
            const QString element = XmlElementName(from, f);
            const QString columns = XmlAttributes(W.Next(select), from);
            const QString concatenation = QStringLiteral("group_concat('<%1'%2 || '/>', '') ").arg(element, columns);
            W.Replace(W.Next(select), from, TokenizeSql(concatenation));
        }
    }

    QString XmlElementName(int from, int end) {
        int table = W.Next(from);
        while (table + 2 < end && FTokens[table + 1].IsSymbol(u".")) table += 2;
        int alias = W.Next(table);
        if (W.Is(alias, u"AS")) alias = W.Next(alias);
        const bool hasAlias = alias < end && FTokens[alias].IsName() && !W.Is(alias, u"WHERE");
        return (hasAlias ? FTokens[alias] : FTokens[table]).Name();
    }

    QString XmlAttributes(int first, int end) {
        QString result;
        for (int i = first; i < end; i = W.Next(i)) {
            if (FTokens[i].IsSymbol(u",")) continue;
            const TSqlName name = ReadSqlName(FTokens, i);
            const int after = W.Next(name.End - 1);
            if (!FTokens[i].IsName() || (after < end && !FTokens[after].IsSymbol(u",")))
                Unsupported(QStringLiteral("FOR XML AUTO over an expression"));
            const QString column = JoinTokens(TSqlTokens(FTokens.begin() + i, FTokens.begin() + name.End));
            result += QStringLiteral(" || CASE WHEN %1 IS NULL THEN '' ELSE ' %2=\"' || qv_xml_attr(%1) || '\"' END")
                          .arg(column, name.Parts.last());
            i = name.End - 1;
        }
        return result;
    }

    void RewriteFunctions() {
        static const QSet<QString> textFunctions = {"IFNULL", "ISNULL",    "COALESCE", "LTRIM", "RTRIM",
                                                    "TRIM",   "UPPER",     "LOWER",    "SUBSTRING", "SUBSTR",
                                                    "LEFT",   "RIGHT",     "REPLACE"};
        static const QSet<QString> datePartFunctions = {"DATEADD", "DATEDIFF", "DATEPART", "DATENAME"};
        for (int i = W.Size() - 1; i >= 0; --i) {
            TSqlToken& token = FTokens[i];
            if (token.Kind == TKind::Variable) {  // only @@ROWCOUNT passes the check
                W.Replace(i, i + 1, TokenizeSql(QStringLiteral("changes()")));
                continue;
            }
            if (token.Is(u"CURRENT_TIMESTAMP")) {
                W.Replace(i, i + 1, TokenizeSql(QStringLiteral("GETDATE()")));
                continue;
            }
            const int open = W.Next(i);
            if (token.Kind != TKind::Identifier || !W.IsSymbol(open, u"(")) continue;
            const QString name = token.Text.toUpper();
            if (datePartFunctions.contains(name)) {
                const int part = W.Next(open);
                if (part < W.Size() && FTokens[part].Kind == TKind::Identifier)
                    FTokens[part] = StringLiteral(FTokens[part].Text);
            }
            if (textFunctions.contains(name)) {
                if (name == u"ISNULL") token.Text = QStringLiteral("IFNULL");
                // SQLite reads bare LEFT and RIGHT as join keywords.
                if (name == u"LEFT" || name == u"RIGHT") token = SqliteName(name);
                // Text that a function returns has no column collation: compare it as SQL Server does.
                const int close = W.Closing(open);
                W.Replace(close + 1, close + 1, TokenizeSql(QStringLiteral(" COLLATE NOCASE")));
            }
        }
    }

    const TSiteCatalog& FCatalog;
    const QString& FCurrentDatabase;
    TSqlTokens FTokens;
    TTokenWalker W;
    TTranslatedStatement FResult;
};

// The statements of a batch, split at ";" outside parentheses and braces.
std::vector<TSqlTokens> SplitBatch(const TSqlTokens& tokens) {
    std::vector<TSqlTokens> statements(1);
    int depth = 0;
    for (const TSqlToken& token : tokens) {
        if (token.IsSymbol(u"(") || token.IsSymbol(u"{")) ++depth;
        if (token.IsSymbol(u")") || token.IsSymbol(u"}")) --depth;
        if (depth == 0 && token.IsSymbol(u";")) {
            statements.emplace_back();
            continue;
        }
        statements.back().push_back(token);
    }
    std::erase_if(statements, [](const TSqlTokens& statement) {
        return std::all_of(statement.begin(), statement.end(), [](const TSqlToken& t) { return t.IsBlank(); });
    });
    return statements;
}

TTranslatedStatement::TTempAction TempActionOf(const TSqlTokens& tokens) {
    TSqlTokens words;
    for (const TSqlToken& token : tokens) {
        if (!token.IsBlank()) words.push_back(token);
        if (words.size() == 2) break;
    }
    if (words.size() == 2 && words[1].Is(u"TABLE")) {
        if (words[0].Is(u"CREATE")) return TTranslatedStatement::TTempAction::Create;
        if (words[0].Is(u"DROP")) return TTranslatedStatement::TTempAction::Drop;
    }
    return TTranslatedStatement::TTempAction::Other;
}

// The string literals of a statement, taken out so that statements that differ only in
// them share one translation. Each becomes the marker '\x01N', which every rewrite step
// passes through as an opaque string.
struct TLiteralFreeText {
    QString Skeleton;
    QStringList Literals;  // as written, quotes and N prefix included
};

bool MayStartQuoteOrComment(char16_t c) {
    switch (c) {
        case u'-': case u'/': case u'[': case u'"': case u'\'': case u'N': case u'n': return true;
        default: return false;
    }
}

// T-SQL block comments nest.
qsizetype EndOfBlockComment(const QString& sql, qsizetype pos) {
    int depth = 0;
    while (pos + 1 < sql.size()) {
        if (sql[pos] == u'/' && sql[pos + 1] == u'*') {
            ++depth;
            pos += 2;
        } else if (sql[pos] == u'*' && sql[pos + 1] == u'/') {
            pos += 2;
            if (--depth == 0) return pos;
        } else {
            ++pos;
        }
    }
    return sql.size();
}

TLiteralFreeText TakeOutStringLiterals(const QString& sql) {
    TLiteralFreeText result;
    result.Skeleton.reserve(sql.size());
    const qsizetype size = sql.size();
    qsizetype pos = 0;
    const auto skipTo = [&](qsizetype end) {
        result.Skeleton += QStringView(sql).mid(pos, end - pos);
        pos = end;
    };
    const auto closing = [&](qsizetype from, QChar quote) {
        for (qsizetype i = from; i < size; ++i) {
            if (sql[i] != quote) continue;
            if (i + 1 < size && sql[i + 1] == quote) {
                ++i;
                continue;
            }
            return i + 1;
        }
        return size;
    };
    while (pos < size) {
        const QChar c = sql[pos];
        const QChar next = pos + 1 < size ? sql[pos + 1] : QChar();
        if (c == u'-' && next == u'-') {
            const qsizetype end = sql.indexOf(u'\n', pos);
            skipTo(end < 0 ? size : end);
        } else if (c == u'/' && next == u'*') {
            skipTo(EndOfBlockComment(sql, pos));
        } else if (c == u'[') {
            skipTo(closing(pos + 1, u']'));
        } else if (c == u'"') {
            skipTo(closing(pos + 1, u'"'));
        } else if (c == u'\'' || ((c == u'N' || c == u'n') && next == u'\'' &&
                                  (pos == 0 || !(sql[pos - 1].isLetterOrNumber() || sql[pos - 1] == u'_')))) {
            const qsizetype end = closing(pos + (c == u'\'' ? 1 : 2), u'\'');
            result.Skeleton += QStringLiteral("'\x01") + QString::number(result.Literals.size()) + u'\'';
            result.Literals.append(sql.mid(pos, end - pos));
            pos = end;
        } else {
            qsizetype end = pos + 1;
            while (end < size && !MayStartQuoteOrComment(sql[end].unicode())) ++end;
            skipTo(end);
        }
    }
    return result;
}

// A string literal as SQLite takes it: ISO date and time literals become day numbers, N'...' loses its N.
QString SqliteLiteral(const QString& literal) {
    constexpr qsizetype DateLiteralLength = 25;  // 'yyyy-MM-ddTHH:mm:ss.zzz'
    if (literal.startsWith(u'\'') && literal.size() != DateLiteralLength) return literal;
    const QString value = TSqlToken{TSqlTokenKind::String, literal}.StringValue();
    if (const auto date = ParseSqlDateTimeLiteral(value)) return QString::number(DateTimeToDayNumber(*date), 'g', 17);
    return literal.startsWith(u'\'') ? literal : QuotedStr(value);
}

// Replaces every marker '\x01N' of sql by literal N.
QString PutBackLiterals(const QString& sql, const QStringList& literals) {
    if (literals.isEmpty()) return sql;
    QString result;
    result.reserve(sql.size() + 64);
    const qsizetype size = sql.size();
    qsizetype copied = 0;
    for (qsizetype i = 0; i + 1 < size; ++i) {
        if (sql[i] != u'\'' || sql[i + 1] != u'\x01') continue;
        qsizetype close = i + 2;
        int index = 0;
        while (close < size && sql[close].isDigit()) index = index * 10 + sql[close++].digitValue();
        result += QStringView(sql).mid(copied, i - copied);
        result += SqliteLiteral(literals.at(index));
        copied = close + 1;
        i = close;
    }
    result += QStringView(sql).mid(copied);
    return result;
}

}  // namespace

TTsqlTranslator::TTsqlTranslator(const TSiteCatalog& catalog, QString currentDatabase)
    : FCatalog(catalog), FCurrentDatabase(std::move(currentDatabase)) {}

std::vector<TTranslatedStatement> TTsqlTranslator::Translate(const QString& tsql) {
    const TLiteralFreeText text = TakeOutStringLiterals(tsql);
    auto cached = FCache.constFind(text.Skeleton);
    if (cached == FCache.constEnd()) {
        if (FCache.size() >= CacheSize) FCache.clear();
        cached = FCache.insert(text.Skeleton, TranslateStatements(text.Skeleton));
    }
    std::vector<TTranslatedStatement> result = *cached;
    for (TTranslatedStatement& statement : result) {
        statement.Sql = PutBackLiterals(statement.Sql, text.Literals);
        for (const QString& argument : statement.Arguments) {
            if (argument.contains(u'\x01')) Unsupported(QStringLiteral("CALL with literal arguments"));
        }
    }
    return result;
}

std::vector<TTranslatedStatement> TTsqlTranslator::TranslateStatements(const QString& tsql) const {
    std::vector<TTranslatedStatement> result;
    for (TSqlTokens& statement : SplitBatch(TokenizeSql(tsql))) {
        const auto action = TempActionOf(statement);
        TTranslatedStatement translated = TStatementTranslator(FCatalog, FCurrentDatabase, std::move(statement)).Run();
        if (translated.Kind == TTranslatedStatement::TKind::TempTable) translated.TempAction = action;
        result.push_back(std::move(translated));
    }
    return result;
}
