#include "data/embedded/TsqlRewrites.h"

#include <map>

namespace {

QString XmlElementName(const TTsqlStatement& s, int from, int end) {
    int table = s.Next(from);
    while (table + 2 < end && s.IsSymbol(table + 1, u"."))
        table += 2;
    int alias = s.Next(table);
    if (s.Is(alias, u"AS"))
        alias = s.Next(alias);
    const bool hasAlias = alias < end && s[alias].IsName() && !s.Is(alias, u"WHERE");
    return s[hasAlias ? alias : table].Name();
}

QString XmlAttributes(const TTsqlStatement& s, int first, int end) {
    QString result;
    for (int i = first; i < end; i = s.Next(i)) {
        if (s.IsSymbol(i, u","))
            continue;
        const TSqlName name = ReadSqlName(s.Tokens, i);
        const int after = s.Next(name.End - 1);
        if (!s[i].IsName() || (after < end && !s.IsSymbol(after, u",")))
            Unsupported(QStringLiteral("FOR XML AUTO over an expression"));
        const QString column = s.Text(i, name.End);
        result +=
            QStringLiteral(" || CASE WHEN %1 IS NULL THEN '' ELSE ' %2=\"' || qv_xml_attr(%1) || '\"' END")
                .arg(column, name.Parts.last());
        i = name.End - 1;
    }
    return result;
}

}  // namespace

void RewriteSelectTop(TTsqlStatement& s) {
    for (int select = s.Size() - 1; select >= 0; --select) {
        if (!s.Is(select, u"SELECT"))
            continue;
        int top = s.Next(select);
        if (s.Is(top, u"DISTINCT") || s.Is(top, u"ALL"))
            top = s.Next(top);
        if (!s.Is(top, u"TOP"))
            continue;
        const auto [limit, after] = s.TopCount(top);
        const int end = s.EndOfLevel(select);
        if (s.FindAtLevel(select, end, {u"UNION", u"EXCEPT", u"INTERSECT"}) < end)
            Unsupported(QStringLiteral("TOP in one query of a UNION"));
        s.Replace(end, end, {Space(), Word(QStringLiteral("LIMIT")), Space(), Word(limit)});
        s.Replace(top, after, {});
    }
}

void RewriteAnyComparisons(TTsqlStatement& s) {
    for (int i = 0; i < s.Size(); ++i) {
        const int any = s.Next(i);
        if (s.IsSymbol(i, u"=") && s.Is(any, u"ANY") && s.IsSymbol(s.Next(any), u"("))
            s.Replace(i, any + 1, {Word(QStringLiteral("IN"))});
    }
}

void RewriteSelectItemAliases(TTsqlStatement& s) {
    for (int select = 0; select < s.Size(); ++select) {
        if (!s.Is(select, u"SELECT"))
            continue;
        int first = s.Next(select);
        if (s.Is(first, u"DISTINCT") || s.Is(first, u"ALL"))
            first = s.Next(first);
        const int end = s.FindAtLevel(
            first, s.EndOfLevel(select),
            {u"FROM", u"INTO", u"WHERE", u"UNION", u"EXCEPT", u"INTERSECT", u"ORDER", u"GROUP", u"LIMIT"});
        // The last item first, so that the positions of the earlier ones stay valid.
        const auto items = s.Items(first, end);
        for (auto item = items.rbegin(); item != items.rend(); ++item) {
            const auto [from, to] = *item;
            const int equals = s.Next(from);
            if (!s[from].IsName() || !s.IsSymbol(equals, u"=") || equals >= to)
                continue;
            // The blanks after the expression stay where they are: the last item is
            // followed by FROM or ORDER without a comma between.
            const int expressionEnd = s.Prev(to) + 1;
            TSqlTokens moved = s.Slice(s.Next(equals), expressionEnd);
            moved.insert(moved.end(), {Space(), Word(QStringLiteral("AS")), Space(), s[from]});
            s.Replace(from, expressionEnd, moved);
        }
    }
}

// SQL Server resolves ORDER BY x against the select list first, so x may stand for the
// item t.x although other tables of the query have an x too; SQLite would find x
// ambiguous. Compound queries are left as they are.
void QualifyOrderByNames(TTsqlStatement& s) {
    for (int select = 0; select < s.Size(); ++select) {
        if (!s.Is(select, u"SELECT") ||
            s.IsAny(std::max(0, s.Prev(select)), {u"UNION", u"ALL", u"EXCEPT", u"INTERSECT"}))
            continue;
        const int end = s.EndOfLevel(select);
        const int order = s.FindAtLevel(select, end, {u"ORDER"});
        if (order >= end || !s.Is(s.Next(order), u"BY") ||
            s.FindAtLevel(select, order, {u"UNION", u"EXCEPT", u"INTERSECT"}) < order)
            continue;
        const int listEnd = s.FindAtLevel(select, order, {u"FROM"});
        QStringList aliases;
        std::map<QString, std::vector<TSqlTokens>> qualified;  // by the upper-cased last part
        for (const auto& [from, to] : s.Items(s.Next(select), listEnd)) {
            const TSqlName name = ReadSqlName(s.Tokens, from);
            if (s[from].IsName() && name.Parts.size() > 1 && s.Next(name.End - 1) >= to)
                qualified[name.Parts.last().toUpper()].push_back(s.Slice(from, name.End));
            else if (s.Prev(to) > from && s[s.Prev(to)].IsName())
                aliases.append(s[s.Prev(to)].Name().toUpper());
        }
        const int orderEnd = s.FindAtLevel(order, end, {u"LIMIT"});
        const auto items = s.Items(s.Next(s.Next(order)), orderEnd);
        for (auto item = items.rbegin(); item != items.rend(); ++item) {
            const int name = item->first;
            const int after = s.Next(name);
            if (!s[name].IsName() || (after < item->second && !s.Is(after, u"ASC") && !s.Is(after, u"DESC")))
                continue;
            const QString key = s[name].Name().toUpper();
            const auto match = qualified.find(key);
            if (!aliases.contains(key) && match != qualified.end() && match->second.size() == 1)
                s.Replace(name, name + 1, match->second.front());
        }
    }
}

// SELECT a, b FROM t AS e WHERE ... FOR XML AUTO becomes one text of <e a="..." b="..."/> elements.
void RewriteForXmlAuto(TTsqlStatement& s) {
    for (int f = 0; f < s.Size(); ++f) {
        if (!s.Is(f, u"FOR") || !s.Is(s.Next(f), u"XML"))
            continue;
        const int mode = s.Next(s.Next(f));
        if (!s.Is(mode, u"AUTO") || s.Next(mode) < s.EndOfLevel(f))
            Unsupported(QStringLiteral("FOR XML"));
        int select = f;
        for (int depth = 0; select >= 0; --select) {
            if (s.IsSymbol(select, u")"))
                ++depth;
            if (s.IsSymbol(select, u"("))
                --depth;
            if (depth == 0 && s.Is(select, u"SELECT"))
                break;
        }
        if (select < 0)
            Unsupported(QStringLiteral("FOR XML"));
        const int from = s.FindAtLevel(select, f, {u"FROM"});
        s.Replace(f, mode + 1, {});
        const QString element = XmlElementName(s, from, f);
        const QString columns = XmlAttributes(s, s.Next(select), from);
        const QString concatenation =
            QStringLiteral("group_concat('<%1'%2 || '/>', '') ").arg(element, columns);
        s.Replace(s.Next(select), from, TokenizeSql(concatenation));
    }
}
