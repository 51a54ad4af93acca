#include "data/QvDBCommon.h"

#include "data/QvErrors.h"
#include "data/QvMSAccess.h"
#include "data/SqlTokenizer.h"
#include "data/WaitCursor.h"

#include <chrono>
#include <thread>

namespace {

const QString UniqueKeyField = QStringLiteral("UniqueKey");
const QString AscSuffix = QStringLiteral(" ASC");
const QString DescSuffix = QStringLiteral(" DESC");

// ---- datasets ----

QStringList ParamNameList(const QString& paramNames) {
    QStringList names;
    SplitText(paramNames, QStringLiteral(";,"), names, TCaseMode::None, true);
    names.removeAll(QString());
    return names;
}

// The ORDER BY list as it compares: without blanks, upper-cased.
QString OrderByKey(const QString& orderBy) {
    QString key;
    for (const QChar c : orderBy) {
        if (!c.isSpace())
            key += c.toUpper();
    }
    return key;
}

// The items of an ORDER BY list, trimmed and upper-cased, empty ones left out. A comma
// inside parentheses, quotes or brackets belongs to its item: ISNULL(A, B) is one column.
QStringList OrderByItems(const QString& orderBy) {
    QStringList items(1);
    int depth = 0;
    for (const TSqlToken& token : TokenizeSql(orderBy)) {
        if (token.IsSymbol(u"("))
            ++depth;
        if (token.IsSymbol(u")"))
            --depth;
        if (depth == 0 && token.IsSymbol(u","))
            items.append(QString());
        else
            items.last() += token.Text;
    }
    QStringList result;
    for (const QString& item : items) {
        const QString column = item.trimmed().toUpper();
        if (!column.isEmpty())
            result.append(column);
    }
    return result;
}

// ---- report numbers ----

// Report numbers are typed on any keyboard; only the ASCII digits count as digits.
bool IsDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}
bool IsUpperAsciiLetter(QChar c) {
    return c >= u'A' && c <= u'Z';
}

constexpr qsizetype YearLength = 2;
constexpr qsizetype KindLength = 3;
constexpr qsizetype SequenceWidth = 6;

QString CaseAs(const QString& text, TCaseMode caseMode) {
    switch (caseMode) {
        case TCaseMode::Upper:
            return text.toUpper();
        case TCaseMode::Lower:
            return text.toLower();
        case TCaseMode::None:
            break;
    }
    return text;
}

}  // namespace

// ---- datasets ----

void ReopenWithParams(const std::vector<TQvDataSet*>& dataSets, const QString& paramNames,
                      const QVariant& value) {
    const QStringList names = ParamNameList(paramNames);
    const QVariantList values = names.size() == 1 ? QVariantList{value} : value.toList();
    if (values.size() != names.size())
        throw EDatabaseError(QStringLiteral("%1 parameter values were given for the %2 parameters %3.")
                                 .arg(values.size())
                                 .arg(names.size())
                                 .arg(names.join(QStringLiteral(", "))));
    const TWaitCursor waitCursor;
    for (TQvDataSet* dataSet : dataSets) {
        try {
            dataSet->Close();
            for (int i = 0; i < names.size(); ++i)
                dataSet->ParamByName(names[i]).Value = values[i];
            dataSet->Open();
        } catch (EQvError& error) {
            error.SetMessage(error.Message() + QStringLiteral("\r\nDataSet: ") + dataSet->Name);
            throw;
        }
    }
}

void ReopenWithParam(TQvDataSet& dataSet, const QString& paramName, const QVariant& value) {
    ReopenWithParams({&dataSet}, paramName, value);
}

void ApplyOrderBy(const std::vector<TQvCustomMSQuery*>& dataSets, const QString& orderBy) {
    for (TQvCustomMSQuery* query : dataSets)
        ApplyOrderBy(*query, orderBy);
}

void ApplyOrderBy(TQvCustomMSQuery& query, const QString& orderBy) {
    if (OrderByKey(query.OrderBy()) == OrderByKey(orderBy))
        return;
    const TWaitCursor waitCursor;
    query.SetOrderBy(orderBy);
}

void ApplyOrderFields(TQvMSTable& table, const QString& fields) {
    const TWaitCursor waitCursor;
    table.SetOrderFields(fields);
}

void RequeryKeepingPosition(TQvCustomMSQuery& query, bool reopen, const QString& newSQL) {
    const TWaitCursor waitCursor;
    const bool wasOpen = query.Active();
    QVariant key;
    if (const TField* keyField = wasOpen ? query.FindField(UniqueKeyField) : nullptr)
        key = keyField->Value();
    query.Close();
    if (!newSQL.isEmpty())
        query.SetSQLText(newSQL);
    if (!reopen && !wasOpen)
        return;
    query.Open();
    // A forward-only query cannot go back to the row, and a new text may not read the key.
    if (!key.isNull() && !query.UniDirectional() && query.FindField(UniqueKeyField))
        query.Locate(UniqueKeyField, key);
}

// ---- ORDER BY texts ----

// Only the direction word at the end is changed: " DESC" inside a name such as
// [Item Description] belongs to the column.
QString ToggleSortDirection(const QString& column) {
    if (column.endsWith(DescSuffix))
        return column.chopped(DescSuffix.size()) + AscSuffix;
    if (column.endsWith(AscSuffix))
        return column.chopped(AscSuffix.size()) + DescSuffix;
    return column + DescSuffix;
}

QString ToggleOrderByDirections(const QString& orderBy) {
    QStringList items = OrderByItems(orderBy);
    for (QString& item : items)
        item = ToggleSortDirection(item);
    return items.join(u',');
}

QString StripSortDirection(const QString& column) {
    for (const QString& direction : {AscSuffix, DescSuffix}) {
        if (column.endsWith(direction, Qt::CaseInsensitive))
            return column.chopped(direction.size());
    }
    return column;
}

QString MergeOrderBy(const QString& current, const QString& added) {
    QStringList items = OrderByItems(current);
    QStringList columns;
    for (const QString& item : items)
        columns.append(StripSortDirection(item).trimmed());
    for (const QString& item : OrderByItems(added)) {
        const QString column = StripSortDirection(item).trimmed();
        if (columns.contains(column))
            continue;
        items.append(item);
        columns.append(column);
    }
    return items.join(u',');
}

// ---- report numbers ----

QString ReportNumberPrefix(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (IsDigit(text[i]))
            return i >= 1 && i <= 4 ? text.left(i) : QString();
    }
    return {};
}

std::optional<TReportNumber> SplitReportNumber(const QString& text) {
    const QString prefix = ReportNumberPrefix(text);
    const QString rest = text.mid(prefix.size());
    if (prefix.isEmpty() || rest.size() < YearLength + KindLength)
        return std::nullopt;
    for (qsizetype i = 0; i < YearLength; ++i) {
        if (!IsDigit(rest[i]))
            return std::nullopt;
    }
    for (qsizetype i = YearLength; i < YearLength + KindLength; ++i) {
        if (!rest[i].isLetter())
            return std::nullopt;
    }
    return TReportNumber{prefix, rest.left(YearLength), rest.mid(YearLength, KindLength),
                         rest.mid(YearLength + KindLength)};
}

bool IsReportNumber(const QString& text) {
    return SplitReportNumber(text).has_value();
}

QString ReportNumberSequence(const QString& text) {
    const std::optional<TReportNumber> number = SplitReportNumber(text);
    return number ? number->Sequence : QString();
}

QString NormalizeReportNumber(const QString& text) {
    const std::optional<TReportNumber> number = SplitReportNumber(text);
    if (!number)
        return text;
    QString sequence = number->Sequence.toUpper();
    if (sequence.size() < SequenceWidth) {
        qsizetype letters = 0;
        while (letters < sequence.size() && IsUpperAsciiLetter(sequence[letters]))
            ++letters;
        sequence.insert(letters, QString(SequenceWidth - sequence.size(), u'0'));
    }
    return (number->Prefix + number->Year + number->Kind + sequence).toUpper();
}

// ---- text utilities ----

QString FormatHeight(const QString& text) {
    QString digits;
    for (const QChar c : text.trimmed()) {
        if (IsDigit(c))
            digits += c;
    }
    const QChar inches = u'"';
    switch (digits.size()) {
        case 0:
            return {};
        case 1:
            return digits + QStringLiteral("'00") + inches;
        case 2:
            return digits[0] + QStringLiteral("'0") + digits[1] + inches;
        default:
            return digits[0] + QStringLiteral("'") + digits.right(2) + inches;
    }
}

int CountOccurrences(const QString& subText, const QString& text) {
    if (subText.isEmpty())
        return 0;
    int count = 0;
    for (qsizetype at = text.indexOf(subText); at >= 0; at = text.indexOf(subText, at + 1))
        ++count;
    return count;
}

void DelayTicks(int ticks) {
    if (ticks <= 0)
        return;
    // A tick is 10000/182 ms; whole milliseconds, rounded up, in integers so that 91 ticks are 5000 ms.
    const qint64 milliseconds = (static_cast<qint64>(ticks) * 5000 + 90) / 91;
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

int SplitText(const QString& text, const QString& delimiters, QStringList& list, TCaseMode caseMode,
              bool trimItems) {
    list.clear();
    const auto add = [&](const QString& piece) {
        list.append(CaseAs(trimItems ? piece.trimmed() : piece, caseMode));
    };
    QString piece;
    for (const QChar c : text) {
        if (!delimiters.contains(c)) {
            piece += c;
            continue;
        }
        add(piece);
        piece.clear();
    }
    if (!text.isEmpty() && !delimiters.contains(text.back()))
        add(piece);
    return static_cast<int>(list.size());
}

QString JoinList(const QStringList& list, const QString& separator) {
    return list.join(separator);
}

int IndexOfText(const QStringList& list, const QString& text) {
    for (int i = 0; i < list.size(); ++i) {
        if (list[i].compare(text, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}
