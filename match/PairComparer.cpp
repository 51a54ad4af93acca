#include "match/PairComparer.h"

#include "data/QvErrors.h"

namespace {

constexpr TPattern LevelMask = 0xF;
constexpr TPattern MissingBits = 0xF;

}  // namespace

TPairComparer::TPairComparer(const TMatchSchema& schema, const TMatchRecords& records) {
    if (schema.Fields.size() > MaxFields)
        throw EQvError(QStringLiteral("A record type compares at most %1 fields.").arg(MaxFields));
    for (size_t i = 0; i < schema.Fields.size(); ++i) {
        FColumns.push_back(&records.Column(schema.Fields[i].Column));
        if (schema.Swappable && schema.Fields[i].Column == schema.Swappable->first)
            FSwapFirst = static_cast<int>(i);
        if (schema.Swappable && schema.Fields[i].Column == schema.Swappable->second)
            FSwapSecond = static_cast<int>(i);
    }
}

int TPairComparer::Level(TPattern pattern, int field) {
    const auto bits = static_cast<int>((pattern >> (4 * field)) & LevelMask);
    return bits == MissingBits ? MissingLevel : bits;
}

TPattern TPairComparer::WithLevel(TPattern pattern, int field, int level) {
    const TPattern bits = level == MissingLevel ? MissingBits : static_cast<TPattern>(level);
    return (pattern & ~(LevelMask << (4 * field))) | (bits << (4 * field));
}

int TPairComparer::CompareField(int field, qint32 a, qint32 b) const {
    const TMatchColumn& column = *FColumns[static_cast<size_t>(field)];
    const auto valuesA = column.ValuesOf(a);
    const auto valuesB = column.ValuesOf(b);
    if (valuesA.empty() || valuesB.empty())
        return MissingLevel;
    if (column.Comparison == TComparison::Shared)
        return CompareShared(valuesA, valuesB);
    if (valuesA[0] == valuesB[0])
        return 0;
    return CompareValues(column.Comparison, column.Text(valuesA[0]), column.Text(valuesB[0]));
}

int TPairComparer::CompareAcross(int field, qint32 a, int other, qint32 b) const {
    const auto valuesA = FColumns[static_cast<size_t>(field)]->ValuesOf(a);
    const auto valuesB = FColumns[static_cast<size_t>(other)]->ValuesOf(b);
    if (valuesA.empty() || valuesB.empty())
        return MissingLevel;
    return CompareValues(FColumns[static_cast<size_t>(field)]->Comparison,
                         FColumns[static_cast<size_t>(field)]->Text(valuesA[0]),
                         FColumns[static_cast<size_t>(other)]->Text(valuesB[0]));
}

TPattern TPairComparer::Compare(qint32 a, qint32 b, bool* swapped) const {
    TPattern pattern = 0;
    for (int field = 0; field < FieldCount(); ++field)
        pattern = WithLevel(pattern, field, CompareField(field, a, b));
    if (swapped)
        *swapped = false;
    if (FSwapFirst < 0)
        return pattern;
    // Names entered the other way round agree crosswise, and better than as they stand.
    const int first = Level(pattern, FSwapFirst);
    const int second = Level(pattern, FSwapSecond);
    if (first <= 0 && second <= 0)
        return pattern;
    const int firstAcross = CompareAcross(FSwapFirst, a, FSwapSecond, b);
    const int secondAcross = CompareAcross(FSwapSecond, a, FSwapFirst, b);
    if (firstAcross == MissingLevel || secondAcross == MissingLevel || first == MissingLevel ||
        second == MissingLevel || firstAcross + secondAcross >= first + second)
        return pattern;
    if (swapped)
        *swapped = true;
    return WithLevel(WithLevel(pattern, FSwapFirst, firstAcross), FSwapSecond, secondAcross);
}

QString TPairComparer::Text(int field, qint32 record) const {
    const TMatchColumn& column = *FColumns[static_cast<size_t>(field)];
    QStringList texts;
    for (const quint32 value : column.ValuesOf(record))
        texts.append(QString::fromStdString(column.Text(value)));
    return texts.join(QStringLiteral(", "));
}
