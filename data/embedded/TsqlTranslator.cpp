#include "data/embedded/TsqlTranslator.h"

#include "data/QvErrors.h"
#include "data/SqlBatch.h"
#include "data/SqlDateTime.h"
#include "data/SqlTokenizer.h"
#include "data/embedded/TsqlRewrites.h"

#include <optional>

namespace {

// SQL Server's numbers for "Incorrect syntax", a statement nested too deeply and one too long.
constexpr int SyntaxError = 102;
constexpr int NestedTooDeeplyError = 191;
constexpr int TooLongError = 8621;

// The rewrite steps in the order they run (TsqlRewrites.h says what each does). The order
// matters where a step reads what an earlier one wrote: DELETE TOP repeats the table name
// before the names are resolved; CAST reads its operand's type before ISNULL becomes IFNULL;
// the collation comes after every step that makes a call of a text function; LIKE's index
// range needs the column as resolved and the pattern as it stands.
constexpr TRewriteStep RewriteSteps[] = {
    RefuseUnsupported,     TranslateCall,
    TranslateSetOption,    DeclareColumns,
    RemoveHints,           RewriteTopOfWrites,
    ResolveNames,          RewriteSelectTop,
    RewriteAnyComparisons, RewriteSelectItemAliases,
    QualifyOrderByNames,   RewriteForXmlAuto,
    RewriteConversions,    RewriteFunctions,
    RewritePlus,           CollateTextExpressions,
    AddLikeRanges,
};

// Refuses a statement whose parentheses do not pair up, which the rewrites read from each "("
// to its ")", and one nested deeper than the translation can take in little time and SQLite
// can run. Each + of a chain (a + b + c) counts as a level: the translation nests a call for it.
void CheckShape(const TSqlTokens& tokens) {
    std::vector<int> chains{0};  // the + of the expression in progress, at each level of parentheses
    const TSqlToken* last = nullptr;
    for (const TSqlToken& token : tokens) {
        if (token.IsBlank())
            continue;
        if (token.IsSymbol(u"(")) {
            chains.push_back(0);
        } else if (token.IsSymbol(u")")) {
            if (chains.size() == 1)
                throw EDatabaseError(QStringLiteral("Incorrect syntax near ')'."), SyntaxError);
            chains.pop_back();
        } else if (token.IsSymbol(u",") || IsReservedWord(token)) {
            chains.back() = 0;
        } else if (token.IsSymbol(u"+") && last &&
                   (last->Kind != TSqlTokenKind::Symbol || last->IsSymbol(u")"))) {
            ++chains.back();
        }
        last = &token;
        const int depth = static_cast<int>(chains.size()) - 1 + chains.back();
        if (depth > TTsqlTranslator::DeepestNesting)
            throw EDatabaseError(
                QStringLiteral("Some part of your SQL statement is nested too deeply (more than "
                               "%1 levels). Rewrite the query or break it up into smaller "
                               "queries.")
                    .arg(TTsqlTranslator::DeepestNesting),
                NestedTooDeeplyError);
    }
    if (chains.size() > 1)
        throw EDatabaseError(QStringLiteral("Incorrect syntax near '%1': a parenthesis is not closed.")
                                 .arg(last->Text.left(40)),
                             SyntaxError);
}

TTranslatedStatement::TTempAction TempActionOf(const TSqlTokens& tokens) {
    TSqlTokens words;
    for (const TSqlToken& token : tokens) {
        if (!token.IsBlank())
            words.push_back(token);
        if (words.size() == 2)
            break;
    }
    if (words.size() == 2 && words[1].Is(u"TABLE")) {
        if (words[0].Is(u"CREATE"))
            return TTranslatedStatement::TTempAction::Create;
        if (words[0].Is(u"DROP"))
            return TTranslatedStatement::TTempAction::Drop;
    }
    return TTranslatedStatement::TTempAction::Other;
}

// The string literals of a statement, taken out so that statements that differ only in
// them share one translation. Each becomes the marker '\x01N', which every rewrite step
// passes through as an opaque string. LIKE patterns and their escape characters stay: the
// translation of LIKE reads them. The name of a global temporary table (a record lock's)
// is taken out alike: the translation names it by a placeholder anyway.
struct TLiteralFreeText {
    QString Skeleton;
    QStringList Literals;  // as written, quotes and N prefix included
    QString TempTable;     // the global temporary table named, which the skeleton names [##]
};

// The name of a global temporary table that a name token holds, or nothing.
std::optional<QString> TempTableOf(const TSqlTokenView& token) {
    if (token.Kind != TSqlTokenKind::Identifier && token.Kind != TSqlTokenKind::QuotedIdentifier)
        return {};
    QString name = TSqlToken{token.Kind, token.Text.toString()}.Name();
    if (!name.startsWith(u"##") || name.size() == 2)
        return {};
    return name;
}

bool IsKeyword(QStringView text, QStringView keyword) {
    return text.size() == keyword.size() && text.compare(keyword, Qt::CaseInsensitive) == 0;
}

TLiteralFreeText TakeOutStringLiterals(const QString& sql) {
    TLiteralFreeText result;
    result.Skeleton.reserve(sql.size());
    TSqlScanner scanner(sql);
    qsizetype copied = 0;  // the text before it is in the skeleton
    bool afterLike = false;
    while (const auto token = scanner.Next()) {
        if (token->Kind == TSqlTokenKind::Whitespace || token->Kind == TSqlTokenKind::Comment)
            continue;
        const qsizetype start = token->Text.data() - sql.data();
        if (token->Kind == TSqlTokenKind::String && !afterLike) {
            result.Skeleton += QStringView(sql).mid(copied, start - copied);
            result.Skeleton += QStringLiteral("'\x01") + QString::number(result.Literals.size()) + u'\'';
            result.Literals.append(token->Text.toString());
            copied = start + token->Text.size();
        } else if (const auto table = TempTableOf(*token)) {
            if (result.TempTable.isEmpty())
                result.TempTable = *table;
            if (result.TempTable.compare(*table, Qt::CaseInsensitive) == 0) {
                result.Skeleton += QStringView(sql).mid(copied, start - copied);
                result.Skeleton += QStringLiteral("[##]");
                copied = start + token->Text.size();
            }
        }
        afterLike = token->Kind == TSqlTokenKind::Identifier &&
                    (IsKeyword(token->Text, u"LIKE") || IsKeyword(token->Text, u"ESCAPE"));
    }
    result.Skeleton += QStringView(sql).mid(copied);
    return result;
}

// A string literal as SQLite takes it: ISO date and time literals become day numbers, N'...' loses its N.
QString SqliteLiteral(const QString& literal) {
    constexpr qsizetype DateLiteralLength = 25;  // 'yyyy-MM-ddTHH:mm:ss.zzz'
    if (literal.startsWith(u'\'') && literal.size() != DateLiteralLength)
        return literal;
    const QString value = TSqlToken{TSqlTokenKind::String, literal}.StringValue();
    if (const auto date = ParseSqlDateTimeLiteral(value))
        return QString::number(DateTimeToDayNumber(*date), 'g', 17);
    return literal.startsWith(u'\'') ? literal : QuotedStr(value);
}

// Replaces every marker '\x01N' of sql by literal N.
QString PutBackLiterals(const QString& sql, const QStringList& literals) {
    if (literals.isEmpty())
        return sql;
    QString result;
    result.reserve(sql.size() + 64);
    const qsizetype size = sql.size();
    qsizetype copied = 0;
    for (qsizetype i = 0; i + 1 < size; ++i) {
        if (sql[i] != u'\'' || sql[i + 1] != u'\x01')
            continue;
        qsizetype close = i + 2;
        int index = 0;
        while (close < size && sql[close].isDigit())
            index = index * 10 + sql[close++].digitValue();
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
    : FCatalog(catalog), FCurrentDatabase(std::move(currentDatabase)), FColumnTypes(catalog) {}

std::vector<TTranslatedStatement> TTsqlTranslator::Translate(const QString& tsql) {
    if (tsql.size() > LongestText)
        throw EDatabaseError(
            QStringLiteral(
                "The batch of %1 characters is longer than the %2 that the embedded database takes.")
                .arg(tsql.size())
                .arg(LongestText),
            TooLongError);
    const TLiteralFreeText text = TakeOutStringLiterals(tsql);
    auto cached = FCache.constFind(text.Skeleton);
    if (cached == FCache.constEnd()) {
        // One translation makes room, so that the statements in use stay.
        if (FCache.size() >= CacheSize)
            FCache.erase(FCache.begin());
        cached = FCache.insert(text.Skeleton, TranslateStatements(text.Skeleton));
    }
    std::vector<TTranslatedStatement> result = *cached;
    for (TTranslatedStatement& statement : result) {
        statement.Sql = PutBackLiterals(statement.Sql, text.Literals);
        if (statement.TempTable == u"##")
            statement.TempTable = text.TempTable;
        for (const QString& argument : statement.Arguments) {
            if (argument.contains(u'\x01'))
                Unsupported(QStringLiteral("CALL with literal arguments"));
        }
    }
    return result;
}

std::vector<TTranslatedStatement> TTsqlTranslator::TranslateStatements(const QString& tsql) const {
    std::vector<TTranslatedStatement> result;
    for (TSqlTokens& statement : SplitSqlStatements(TokenizeSql(tsql))) {
        CheckShape(statement);
        const auto action = TempActionOf(statement);
        TTsqlStatement rewritten(std::move(statement), FCatalog, FCurrentDatabase, FColumnTypes);
        for (const TRewriteStep step : RewriteSteps) {
            step(rewritten);
            if (rewritten.Finished)
                break;
        }
        TTranslatedStatement& translated = rewritten.Result;
        translated.Sql = JoinTokens(rewritten.Tokens).trimmed();
        if (translated.Kind == TTranslatedStatement::TKind::TempTable)
            translated.TempAction = action;
        result.push_back(std::move(translated));
    }
    return result;
}
