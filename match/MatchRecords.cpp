#include "match/MatchRecords.h"

#include "data/QvErrors.h"
#include "data/SqlSession.h"

#include <algorithm>
#include <numeric>

namespace {

constexpr qint64 ProgressEvery = 100000;
const QString ReadingRecordsText = QStringLiteral("Reading records");

int ColumnIndex(const ISqlResult& rows, const QString& name) {
    const auto& columns = rows.Columns();
    for (size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    throw EQvError(QStringLiteral("The statement of the candidate records has no column %1.").arg(name));
}

void CheckCanceled(const std::atomic<bool>* cancel) {
    if (cancel && cancel->load(std::memory_order_relaxed))
        throw EMatchCanceled();
}

QString NumberOf(const QVariant& value) {
    return value.toString().trimmed().toUpper();
}

}  // namespace

template <typename TColumns>
auto& TMatchRecords::Find(TColumns& columns, const QString& name) {
    for (auto& column : columns) {
        if (column.Name.compare(name, Qt::CaseInsensitive) == 0)
            return column;
    }
    throw EQvError(QStringLiteral("The candidate records have no column %1.").arg(name));
}

std::span<const quint32> TMatchColumn::ValuesOf(qint32 record) const {
    const auto r = static_cast<size_t>(record);
    if (FSeveral)
        return {FValues.data() + FOffsets[r], FOffsets[r + 1] - FOffsets[r]};
    return FValues[r] == 0 ? std::span<const quint32>() : std::span<const quint32>(&FValues[r], 1);
}

double TMatchColumn::Share(quint32 value) const {
    return FPresent == 0 ? 0 : static_cast<double>(FCounts[value]) / static_cast<double>(FPresent);
}

quint32 TMatchColumn::Intern(const std::string& text) {
    if (text.empty())
        return 0;
    const auto [entry, added] = FIds.try_emplace(text, static_cast<quint32>(FTexts.size()));
    if (added) {
        FTexts.push_back(text);
        FCounts.push_back(0);
    }
    ++FCounts[entry->second];
    ++FPresent;
    return entry->second;
}

void TMatchColumn::Finish(qint32 records) {
    FIds = {};
    FCoincidence = 0;
    for (const quint32 count : FCounts) {
        const double share = FPresent == 0 ? 0 : static_cast<double>(count) / static_cast<double>(FPresent);
        FCoincidence += share * share;
    }
    if (!FSeveral)
        FValues.resize(static_cast<size_t>(records));
}

TMatchRecords TMatchRecords::Read(TSqlSession& session, const TMatchSchema& schema,
                                  const TMatchProgress& progress, const std::atomic<bool>* cancel) {
    TMatchRecords records;
    // Every column the fields and keys name, normalised as the field that compares it does.
    const auto addColumn = [&](const QString& name, TComparison comparison) {
        for (const TMatchColumn& column : records.FColumns) {
            if (column.Name.compare(name, Qt::CaseInsensitive) == 0)
                return;
        }
        TMatchColumn column;
        column.Name = name;
        column.Comparison = comparison;
        records.FColumns.push_back(std::move(column));
    };
    for (const TMatchField& field : schema.Fields)
        addColumn(field.Column, field.Comparison);
    for (const TBlockingKey& key : schema.Keys) {
        for (const QString& name : key.Columns)
            addColumn(name, TComparison::Exact);
    }
    const auto fromValuesStatement = [&](const TMatchColumn& column) {
        return std::any_of(
            schema.ValuesStatements.begin(), schema.ValuesStatements.end(),
            [&](const TValuesStatement& s) { return s.Name.compare(column.Name, Qt::CaseInsensitive) == 0; });
    };

    const auto rows = session.Execute(schema.RecordStatement);
    std::vector<std::pair<TMatchColumn*, int>> read;
    for (TMatchColumn& column : records.FColumns) {
        if (!fromValuesStatement(column))
            read.emplace_back(&column, ColumnIndex(*rows, column.Name));
    }
    while (rows->Next()) {
        const QString number = NumberOf(rows->Value(0));
        if (number.isEmpty() || !records.FIndexes.try_emplace(number, records.Count()).second)
            continue;  // a record that the statement returns again
        records.FNumbers.push_back(number);
        for (const auto& [column, index] : read)
            column->FValues.push_back(column->Intern(Normalised(column->Comparison, rows->Value(index))));
        if (records.Count() % ProgressEvery == 0) {
            CheckCanceled(cancel);
            if (progress)
                progress(ReadingRecordsText, records.Count());
        }
    }

    for (const TValuesStatement& statement : schema.ValuesStatements) {
        TMatchColumn& column = Find(records.FColumns, statement.Name);
        column.FSeveral = true;
        std::vector<std::pair<qint32, quint32>> values;
        const auto valueRows = session.Execute(statement.Sql);
        while (valueRows->Next()) {
            const auto record = records.FIndexes.find(NumberOf(valueRows->Value(0)));
            const std::string text = Normalised(column.Comparison, valueRows->Value(1));
            if (record != records.FIndexes.end() && !text.empty())
                values.emplace_back(record->second, column.Intern(text));
        }
        CheckCanceled(cancel);
        std::sort(values.begin(), values.end());
        values.erase(std::unique(values.begin(), values.end()), values.end());
        column.FOffsets.assign(static_cast<size_t>(records.Count()) + 1, 0);
        for (const auto& [record, value] : values) {
            ++column.FOffsets[static_cast<size_t>(record) + 1];
            column.FValues.push_back(value);
        }
        std::partial_sum(column.FOffsets.begin(), column.FOffsets.end(), column.FOffsets.begin());
    }
    for (TMatchColumn& column : records.FColumns)
        column.Finish(records.Count());
    if (progress)
        progress(ReadingRecordsText, records.Count());
    return records;
}

qint32 TMatchRecords::IndexOf(const QString& number) const {
    const auto found = FIndexes.find(number.trimmed().toUpper());
    return found == FIndexes.end() ? -1 : found->second;
}

const TMatchColumn& TMatchRecords::Column(const QString& name) const {
    return Find(FColumns, name);
}
