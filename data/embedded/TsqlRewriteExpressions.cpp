#include "data/embedded/SqlServerCollation.h"
#include "data/embedded/SqlServerFunctions.h"
#include "data/embedded/TsqlRewrites.h"

#include <QSet>

namespace {

using TKind = TSqlTokenKind;

const QSet<QString> NumberTypes = {"INT",     "INTEGER", "BIGINT", "SMALLINT",   "TINYINT", "BIT",
                                   "DECIMAL", "NUMERIC", "MONEY",  "SMALLMONEY", "FLOAT",   "REAL"};
// Functions whose result is text, which SQLite would compare byte by byte.
const QSet<QString> TextFunctions = {"IFNULL", "COALESCE", "LTRIM",          "RTRIM",  "TRIM",
                                     "UPPER",  "LOWER",    "SUBSTRING",      "SUBSTR", "LEFT",
                                     "RIGHT",  "REPLACE",  "REPLICATE",      "SPACE",  "DATENAME",
                                     "STUFF",  "QV_PLUS",  "QV_CONVERT_TEXT"};

bool IsComparison(const TTsqlStatement& s, int i) {
    if (!s.IsKind(i, TKind::Symbol))
        return false;
    static const QSet<QString> operators = {"=", "<>", "!=", "<", ">", "<=", ">=", "!<", "!>"};
    return operators.contains(s[i].Text);
}

bool IsCall(const TTsqlStatement& s, int name, int end) {
    const int open = s.Next(name);
    return s.Has(name) && s[name].IsName() && s.IsSymbol(open, u"(") && s.Closing(open) == end;
}

// The SQL Server type of the expression from..to where it shows from the expression itself
// or from a column's declaration; empty when it does not.
QString InferredType(const TTsqlStatement& s, int from, int to) {
    const int first = s.Next(from - 1);
    const int last = s.Prev(to);
    if (first > last)
        return {};
    if (s.IsSymbol(first, u"(") && s.Closing(first) == last)
        return InferredType(s, first + 1, last);
    if (first == last) {
        if (s.IsKind(first, TKind::String))
            return QStringLiteral("VARCHAR");
        if (s.IsKind(first, TKind::Number))
            return s[first].Text.contains(u'.') || s[first].Text.contains(u'e', Qt::CaseInsensitive)
                       ? QStringLiteral("FLOAT")
                       : QStringLiteral("INT");
        if (s.Is(first, u"CURRENT_TIMESTAMP"))
            return QStringLiteral("DATETIME");
    }
    if (IsCall(s, first, last)) {
        static const QSet<QString> dateFunctions = {"GETDATE", "GETUTCDATE", "DATEADD"};
        static const QSet<QString> intFunctions = {"DATEDIFF", "DATEPART", "LEN", "CHARINDEX",
                                                   "YEAR",     "MONTH",    "DAY", "DATALENGTH"};
        const QString function = s[first].Name().toUpper();
        const int open = s.Next(first);
        if (dateFunctions.contains(function))
            return QStringLiteral("DATETIME");
        if (intFunctions.contains(function))
            return QStringLiteral("INT");
        if (function == u"ISNULL" || function == u"COALESCE") {
            const auto arguments = s.Items(s.Next(open), last);
            return arguments.empty() ? QString() : InferredType(s, arguments[0].first, arguments[0].second);
        }
        if (function == u"CAST") {
            const int as = s.FindAtLevel(s.Next(open), last, {u"AS"});
            return as < last ? s.Text(s.Next(as), last).trimmed() : QString();
        }
        if (function == u"CONVERT") {
            const auto arguments = s.Items(s.Next(open), last);
            return arguments.empty() ? QString() : s.Text(arguments[0].first, arguments[0].second).trimmed();
        }
        return {};
    }
    return s.DeclaredTypeOf(first, last + 1);
}

// CAST(expression AS type) or CONVERT(type, expression[, style]) at call, as the call of
// the conversion function that gives SQL Server's result.
TSqlTokens Conversion(const TTsqlStatement& s, int call) {
    const bool isCast = s[call].Is(u"CAST");
    const QString construct = isCast ? QStringLiteral("CAST") : QStringLiteral("CONVERT");
    const int open = s.Next(call);
    const int close = s.Closing(open);
    std::pair<int, int> type;
    std::pair<int, int> expression;
    QString style = QStringLiteral("0");
    if (isCast) {
        const int as = s.FindAtLevel(s.Next(open), close, {u"AS"});
        if (as >= close)
            Unsupported(QStringLiteral("CAST without AS"));
        expression = {s.Next(open), as};
        type = {s.Next(as), close};
    } else {
        const auto arguments = s.Items(s.Next(open), close);
        if (arguments.size() < 2 || arguments.size() > 3)
            Unsupported(QStringLiteral("CONVERT without its two or three arguments"));
        type = arguments[0];
        expression = arguments[1];
        if (arguments.size() == 3) {
            if (s.Next(arguments[2].first) < arguments[2].second ||
                !s.IsKind(arguments[2].first, TKind::Number))
                Unsupported(QStringLiteral("CONVERT with a style that is not a number"));
            style = s[arguments[2].first].Text;
        }
    }
    const QString typeText = s.Text(type.first, type.second).simplified();
    const QString value = s.Text(expression.first, expression.second).trimmed();
    QString conversion;
    if (IsTextType(typeText)) {
        conversion = QStringLiteral("qv_convert_text(%1, %2, %3, %4)")
                         .arg(value, QuotedStr(typeText), style,
                              QuotedStr(InferredType(s, expression.first, expression.second)));
    } else if (IsDateType(typeText)) {
        conversion = QStringLiteral("qv_convert_datetime(%1, %2, %3)").arg(value, QuotedStr(typeText), style);
    } else if (NumberTypes.contains(typeText.section(u'(', 0, 0).trimmed().toUpper())) {
        conversion = QStringLiteral("qv_convert_number(%1, %2)").arg(value, QuotedStr(typeText));
    } else {
        Unsupported(construct + QStringLiteral(" to ") + typeText);
    }
    return TokenizeSql(conversion);
}

// A binary operator of the precedence of + other than +, which the translation leaves alone.
bool IsAdditive(const TTsqlStatement& s, int i) {
    static const QSet<QString> operators = {"-", "&", "|", "^"};
    return s.IsKind(i, TKind::Symbol) && operators.contains(s[i].Text) && s.EndsOperand(s.Prev(i));
}

// The column reference that ends at last and is the whole left side of a LIKE, or -1.
int ColumnBefore(const TTsqlStatement& s, int last) {
    if (!s.Has(last) || !s[last].IsName() || IsReservedWord(s[last]) || s.Is(s.Prev(last), u"COLLATE"))
        return -1;
    int start = last;
    while (s.IsSymbol(s.Prev(start), u".") && s.Has(s.Prev(s.Prev(start))) &&
           s[s.Prev(s.Prev(start))].IsName())
        start = s.Prev(s.Prev(start));
    // An operator that binds tighter than LIKE would take the column as its operand.
    static const QSet<QString> tighter = {"*", "/", "%", "+", "-", "&", "|", "^", "~"};
    const int before = s.Prev(start);
    if (s.IsKind(before, TKind::Symbol) && tighter.contains(s[before].Text))
        return -1;
    return start;
}

// Whether the operand on the other side of the comparison operator op from a literal brings
// its collation, which SQL Server then applies: a plain column, or anything with COLLATE
// (literalBefore: the literal is left of op).
bool OtherSideIsCollated(const TTsqlStatement& s, int op, bool literalBefore) {
    if (!literalBefore)
        return ColumnBefore(s, s.Prev(op)) >= 0 || s.Is(s.Prev(s.Prev(op)), u"COLLATE");
    const int first = s.Next(op);
    if (!s.Has(first) || !s[first].IsName() || IsReservedWord(s[first]))
        return false;
    const int after = s.Next(ReadSqlName(s.Tokens, first).End - 1);
    return !s.IsSymbol(after, u"(") &&
           !(s.IsKind(after, TKind::Symbol) && QStringView(u"*/%").contains(s[after].Text));
}

TSqlTokens PlainLiteral(const TSqlToken& literal) {
    return {literal.Text.startsWith(u'\'') ? literal : StringLiteral(literal.StringValue())};
}

}  // namespace

void RewriteConversions(TTsqlStatement& s) {
    for (int i = 0; i < s.Size(); ++i) {
        if ((s.Is(i, u"CAST") || s.Is(i, u"CONVERT")) && s.IsSymbol(s.Next(i), u"(")) {
            const int end = s.Closing(s.Next(i)) + 1;
            s.Replace(i, end, Conversion(s, i));
        }
    }
}

void RewriteFunctions(TTsqlStatement& s) {
    static const QSet<QString> datePartFunctions = {"DATEADD", "DATEDIFF", "DATEPART", "DATENAME"};
    for (int i = s.Size() - 1; i >= 0; --i) {
        TSqlToken& token = s.Tokens[i];
        if (token.Kind == TKind::Variable) {  // only @@ROWCOUNT passes the check
            s.Replace(i, i + 1, TokenizeSql(QStringLiteral("changes()")));
            continue;
        }
        if (token.Is(u"CURRENT_TIMESTAMP")) {
            s.Replace(i, i + 1, TokenizeSql(QStringLiteral("GETDATE()")));
            continue;
        }
        const int open = s.Next(i);
        if (token.Kind != TKind::Identifier || !s.IsSymbol(open, u"("))
            continue;
        const QString name = token.Text.toUpper();
        if (datePartFunctions.contains(name)) {
            const int part = s.Next(open);
            if (s.IsKind(part, TKind::Identifier))
                s.Tokens[part] = StringLiteral(s[part].Text);
        }
        if (name == u"ISNULL")
            token.Text = QStringLiteral("IFNULL");
        // SQLite reads bare LEFT and RIGHT as join keywords.
        if (name == u"LEFT" || name == u"RIGHT")
            token = SqliteName(name);
    }
}

void RewritePlus(TTsqlStatement& s) {
    if (s.IsCreate())
        return;
    for (int i = 0; i < s.Size(); ++i) {
        if (!s.IsSymbol(i, u"+") || !s.EndsOperand(s.Prev(i)))
            continue;
        if (s.IsSymbol(i + 1, u"="))
            Unsupported(QStringLiteral("+="));
        const int rightStart = s.Next(i);
        const int rightEnd = s.TermEnd(rightStart);
        // + and - bind alike from the left: a - b + c adds c to a - b.
        int leftStart = s.TermStart(s.Prev(i));
        while (IsAdditive(s, s.Prev(leftStart)))
            leftStart = s.TermStart(s.Prev(s.Prev(leftStart)));
        TSqlTokens call{Word(QStringLiteral("qv_plus")), Symbol(QStringLiteral("("))};
        const TSqlTokens left = s.Slice(leftStart, s.Prev(i) + 1);
        const TSqlTokens right = s.Slice(rightStart, rightEnd + 1);
        call.insert(call.end(), left.begin(), left.end());
        call.insert(call.end(), {Symbol(QStringLiteral(",")), Space()});
        call.insert(call.end(), right.begin(), right.end());
        call.push_back(Symbol(QStringLiteral(")")));
        s.Replace(leftStart, rightEnd + 1, call);
        i = leftStart;
    }
}

void CollateTextExpressions(TTsqlStatement& s) {
    if (s.IsCreate())
        return;
    const TSqlTokens collate = {Space(), Word(QStringLiteral("COLLATE")), Space(),
                                Word(QLatin1String(SqlServerCollationName))};
    for (int i = s.Size() - 1; i >= 0; --i) {
        if (s.Is(i, u"COLLATE")) {
            const int name = s.Next(i);
            if (!s.Has(name) ||
                !s[name].Name().endsWith(QLatin1String(SqlServerCollationName), Qt::CaseInsensitive))
                Unsupported(QStringLiteral("COLLATE ") + (s.Has(name) ? s[name].Text : QString()));
            s.Tokens[name] = Word(QLatin1String(SqlServerCollationName));
            continue;
        }
        if (s.IsKind(i, TKind::String) && !s.Is(s.Next(i), u"COLLATE")) {
            const bool comparedBefore =
                IsComparison(s, s.Prev(i)) && !OtherSideIsCollated(s, s.Prev(i), false);
            const bool comparedAfter = IsComparison(s, s.Next(i)) && !OtherSideIsCollated(s, s.Next(i), true);
            if (comparedBefore || comparedAfter)
                s.Replace(i + 1, i + 1, collate);
            continue;
        }
        const int open = s.Next(i);
        if (s.Has(i) && s[i].IsName() && s.IsSymbol(open, u"(") &&
            TextFunctions.contains(s[i].Name().toUpper())) {
            const int close = s.Closing(open);
            if (!s.Is(s.Next(close), u"COLLATE"))
                s.Replace(close + 1, close + 1, collate);
        }
    }
}

void AddLikeRanges(TTsqlStatement& s) {
    if (s.IsCreate())
        return;
    for (int like = s.Size() - 1; like >= 0; --like) {
        if (!s.Is(like, u"LIKE"))
            continue;
        const int pattern = s.Next(like);
        if (!s.IsKind(pattern, TKind::String))
            continue;
        int end = pattern + 1;
        QChar escape;
        if (s.Is(s.Next(pattern), u"ESCAPE") && s.IsKind(s.Next(s.Next(pattern)), TKind::String)) {
            end = s.Next(s.Next(pattern));
            const QString escapeText = s[end].StringValue();
            if (!escapeText.isEmpty())
                escape = escapeText[0];
            s.Replace(end, end + 1, PlainLiteral(s[end]));
            ++end;
        }
        s.Replace(pattern, pattern + 1, PlainLiteral(s[pattern]));
        const int column = ColumnBefore(s, s.Prev(like));
        if (column < 0)
            continue;
        if (!IsTextType(s.DeclaredTypeOf(column, s.Prev(like) + 1)))
            continue;
        const QString prefix = LikePatternPrefix(s[pattern].StringValue(), escape);
        if (prefix.isEmpty())
            continue;
        const QString name = s.Text(column, s.Prev(like) + 1);
        const QString range =
            QStringLiteral("(%1 AND %2 >= %3 COLLATE %5 AND %2 < %4 COLLATE %5)")
                .arg(s.Text(column, end), name, QuotedStr(prefix), QuotedStr(prefix + LikeRangeEnd()),
                     QLatin1String(SqlServerCollationName));
        s.Replace(column, end, TokenizeSql(range));
    }
}
