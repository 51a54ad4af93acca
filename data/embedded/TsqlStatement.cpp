#include "data/embedded/TsqlStatement.h"

#include "data/QvErrors.h"

#include <QSet>

namespace {

using TKind = TSqlTokenKind;

bool IsMultiplicative(const TSqlToken& token) {
    return token.IsSymbol(u"*") || token.IsSymbol(u"/") || token.IsSymbol(u"%");
}

bool IsOpening(const TSqlToken& token) {
    return token.IsSymbol(u"(");
}
bool IsClosing(const TSqlToken& token) {
    return token.IsSymbol(u")");
}
bool IsCase(const TSqlToken& token) {
    return token.Is(u"CASE");
}
bool IsEnd(const TSqlToken& token) {
    return token.Is(u"END");
}

bool IsSign(const TSqlToken& token) {
    return token.IsSymbol(u"+") || token.IsSymbol(u"-") || token.IsSymbol(u"~");
}

}  // namespace

TTsqlStatement::TTsqlStatement(TSqlTokens tokens, const TSiteCatalog& catalog, const QString& currentDatabase,
                               const IColumnTypes& columnTypes)
    : Tokens(std::move(tokens)),
      Catalog(catalog),
      CurrentDatabase(currentDatabase),
      ColumnTypes(columnTypes) {}

int TTsqlStatement::Next(int i) const {
    for (++i; i < Size() && Tokens[i].IsBlank(); ++i) {
    }
    return i;
}

int TTsqlStatement::Prev(int i) const {
    for (--i; i >= 0 && Tokens[i].IsBlank(); --i) {
    }
    return i;
}

bool TTsqlStatement::IsAny(int i, std::initializer_list<QStringView> keywords) const {
    for (const QStringView keyword : keywords) {
        if (Is(i, keyword))
            return true;
    }
    return false;
}

int TTsqlStatement::Balanced(int from, int step, TTokenTest opens, TTokenTest closes) const {
    int depth = 0;
    for (int i = from; i >= 0 && i < Size(); i += step) {
        if (opens(Tokens[i]))
            ++depth;
        if (closes(Tokens[i]) && --depth == 0)
            return i;
    }
    return step > 0 ? Size() : -1;
}

int TTsqlStatement::Closing(int open) const {
    return Balanced(open, 1, IsOpening, IsClosing);
}

int TTsqlStatement::Opening(int close) const {
    return Balanced(close, -1, IsClosing, IsOpening);
}

int TTsqlStatement::EndOfLevel(int i) const {
    int depth = 0;
    for (; i < Size(); ++i) {
        if (Tokens[i].IsSymbol(u"("))
            ++depth;
        if (Tokens[i].IsSymbol(u")") && --depth < 0)
            return i;
    }
    return Size();
}

int TTsqlStatement::FindAtLevel(int from, int limit, std::initializer_list<QStringView> keywords) const {
    int depth = 0;
    for (int i = from; i < limit; ++i) {
        if (Tokens[i].IsSymbol(u"("))
            ++depth;
        if (Tokens[i].IsSymbol(u")"))
            --depth;
        if (depth == 0 && IsAny(i, keywords))
            return i;
    }
    return limit;
}

std::pair<QString, int> TTsqlStatement::TopCount(int top) const {
    const int count = Next(top);
    int after = Next(count);
    QString limit;
    if (IsSymbol(count, u"(")) {
        const int close = Closing(count);
        limit = Text(count, std::min(close + 1, Size()));
        after = Next(close);
    } else if (IsKind(count, TKind::Number) || IsKind(count, TKind::Parameter)) {
        limit = Tokens[count].Text;
    } else {
        Unsupported(QStringLiteral("TOP without a row count"));
    }
    if (Is(after, u"PERCENT") || (Is(after, u"WITH") && Is(Next(after), u"TIES")))
        Unsupported(QStringLiteral("TOP ") + Tokens[after].Text);
    return {limit, after};
}

std::vector<std::pair<int, int>> TTsqlStatement::Items(int from, int to) const {
    std::vector<std::pair<int, int>> items;
    int start = from;
    for (int i = from, depth = 0; i <= to; ++i) {
        if (i < to && Tokens[i].IsSymbol(u"("))
            ++depth;
        if (i < to && Tokens[i].IsSymbol(u")"))
            --depth;
        if (i == to || (depth == 0 && Tokens[i].IsSymbol(u","))) {
            const int first = i > start ? Next(start - 1) : i;
            if (first < i)
                items.emplace_back(first, i);
            start = i + 1;
        }
    }
    return items;
}

bool TTsqlStatement::EndsOperand(int i) const {
    if (!Has(i))
        return false;
    const TSqlToken& token = Tokens[i];
    switch (token.Kind) {
        case TKind::String:
        case TKind::Number:
        case TKind::Parameter:
        case TKind::Variable:
        case TKind::QuotedIdentifier:
            return true;
        case TKind::Identifier:
            return !IsReservedWord(token) || token.Is(u"NULL") || token.Is(u"END");
        case TKind::Symbol:
            return token.IsSymbol(u")");
        default:
            return false;
    }
}

int TTsqlStatement::MatchingEnd(int caseToken) const {
    const int end = Balanced(caseToken, 1, IsCase, IsEnd);
    if (end >= Size())
        Unsupported(QStringLiteral("CASE without END"));
    return end;
}

int TTsqlStatement::MatchingCase(int endToken) const {
    const int start = Balanced(endToken, -1, IsEnd, IsCase);
    if (start < 0)
        Unsupported(QStringLiteral("END without CASE"));
    return start;
}

int TTsqlStatement::PrimaryEnd(int start) const {
    if (!Has(start))
        Unsupported(QStringLiteral("an operator without its operand"));
    const TSqlToken& token = Tokens[start];
    if (token.IsSymbol(u"("))
        return Closing(start);
    if (token.Is(u"CASE"))
        return MatchingEnd(start);
    if (token.IsName() && !(IsReservedWord(token) && !token.Is(u"NULL"))) {
        const int last = ReadSqlName(Tokens, start).End - 1;
        return IsSymbol(Next(last), u"(") ? Closing(Next(last)) : last;
    }
    if (EndsOperand(start))
        return start;
    Unsupported(QStringLiteral("an operator before ") + token.Text);
}

int TTsqlStatement::TermEnd(int start) const {
    int pos = start;
    while (Has(pos) && IsSign(Tokens[pos]))
        pos = Next(pos);
    pos = PrimaryEnd(pos);
    for (;;) {
        const int next = Next(pos);
        if (Is(next, u"COLLATE")) {
            pos = Next(next);
        } else if (Has(next) && IsMultiplicative(Tokens[next])) {
            pos = Next(next);
            while (Has(pos) && IsSign(Tokens[pos]))
                pos = Next(pos);
            pos = PrimaryEnd(pos);
        } else {
            return pos;
        }
    }
}

int TTsqlStatement::PrimaryStart(int last) const {
    if (!Has(last))
        Unsupported(QStringLiteral("an operator without its operand"));
    if (Is(Prev(last), u"COLLATE"))
        return PrimaryStart(Prev(Prev(last)));
    const TSqlToken& token = Tokens[last];
    if (token.IsSymbol(u")")) {
        const int open = Opening(last);
        const int function = Prev(open);
        if (!Has(function) || !Tokens[function].IsName() || IsReservedWord(Tokens[function]))
            return open;
        int start = function;
        while (IsSymbol(Prev(start), u".") && Has(Prev(Prev(start))) && Tokens[Prev(Prev(start))].IsName())
            start = Prev(Prev(start));
        return start;
    }
    if (token.Is(u"END"))
        return MatchingCase(last);
    if (token.IsName() && !IsReservedWord(token)) {
        int start = last;
        // db..table.column: an empty part is two dots in a row.
        while (IsSymbol(Prev(start), u".")) {
            int before = Prev(Prev(start));
            if (IsSymbol(before, u"."))
                before = Prev(before);
            if (!Has(before) || !Tokens[before].IsName())
                break;
            start = before;
        }
        return start;
    }
    if (EndsOperand(last))
        return last;
    Unsupported(QStringLiteral("an operator after ") + token.Text);
}

int TTsqlStatement::TermStart(int last) const {
    int pos = PrimaryStart(last);
    for (;;) {
        int before = Prev(pos);
        // A sign is unary where no operand ends before it.
        while (Has(before) && IsSign(Tokens[before]) && !EndsOperand(Prev(before))) {
            pos = before;
            before = Prev(before);
        }
        if (!Has(before) || !IsMultiplicative(Tokens[before]))
            return pos;
        pos = PrimaryStart(Prev(before));
    }
}

QString TTsqlStatement::DeclaredTypeOf(int from, int to) const {
    if (!Has(from) || !Tokens[from].IsName() || IsReservedWord(Tokens[from]))
        return {};
    const TSqlName name = ReadSqlName(Tokens, from);
    if (Next(name.End - 1) < to || name.Parts.size() > 2)
        return {};
    const QString column = name.Parts.last();
    const QString qualifier = name.Parts.size() == 2 ? name.Parts.first() : QString();
    for (const TTableSource& table : Tables) {
        if (!qualifier.isEmpty() && qualifier.compare(table.Alias, Qt::CaseInsensitive) != 0 &&
            !(table.Alias.isEmpty() && qualifier.compare(table.Table, Qt::CaseInsensitive) == 0))
            continue;
        const QString type = ColumnTypes.DeclaredType(table.Database, table.Table, column);
        if (!type.isEmpty())
            return type;
    }
    return {};
}

void TTsqlStatement::Replace(int from, int to, const TSqlTokens& tokens) {
    Tokens.erase(Tokens.begin() + from, Tokens.begin() + to);
    Tokens.insert(Tokens.begin() + from, tokens.begin(), tokens.end());
}

TSqlToken Word(const QString& text) {
    return {TKind::Identifier, text};
}
TSqlToken Symbol(const QString& text) {
    return {TKind::Symbol, text};
}
TSqlToken Space() {
    return {TKind::Whitespace, QStringLiteral(" ")};
}
TSqlToken StringLiteral(const QString& value) {
    return {TKind::String, QuotedStr(value)};
}

TSqlToken SqliteName(const QString& name) {
    return {TKind::QuotedIdentifier,
            u'"' + QString(name).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"'};
}

bool IsReservedWord(const TSqlToken& token) {
    static const QSet<QString> words = {
        "ALL",    "AND",    "ANY",       "AS",     "ASC",   "BETWEEN",  "BY",    "CASE",    "COLLATE",
        "CREATE", "CROSS",  "DEFAULT",   "DELETE", "DESC",  "DISTINCT", "DROP",  "ELSE",    "END",
        "ESCAPE", "EXCEPT", "EXISTS",    "FOR",    "FROM",  "FULL",     "GROUP", "HAVING",  "IN",
        "INNER",  "INSERT", "INTERSECT", "INTO",   "IS",    "JOIN",     "LEFT",  "LIKE",    "LIMIT",
        "NOT",    "NULL",   "ON",        "OPTION", "OR",    "ORDER",    "OUTER", "PERCENT", "RETURN",
        "RIGHT",  "SELECT", "SET",       "SOME",   "TABLE", "THEN",     "TOP",   "UNION",   "UPDATE",
        "VALUES", "WHEN",   "WHERE",     "WITH"};
    return token.Kind == TKind::Identifier && words.contains(token.Text.toUpper());
}

namespace {

QString TypeName(const QString& type) {
    return type.section(u'(', 0, 0).trimmed().toUpper();
}

}  // namespace

bool IsTextType(const QString& type) {
    static const QSet<QString> names = {"CHAR", "VARCHAR", "NCHAR", "NVARCHAR", "TEXT", "NTEXT", "SYSNAME"};
    return names.contains(TypeName(type));
}

bool IsDateType(const QString& type) {
    static const QSet<QString> names = {"DATETIME", "SMALLDATETIME", "DATE"};
    return names.contains(TypeName(type));
}

void Unsupported(const QString& construct) {
    throw EDatabaseError(
        QStringLiteral("The embedded database cannot run the T-SQL construct '%1'.").arg(construct));
}
