#include "match/Blocking.h"

#include <algorithm>

TBlocks::TBlocks(const TMatchSchema& schema, const TMatchRecords& records, qint32 maxBlockSize) {
    for (const TBlockingKey& key : schema.Keys) {
        TKey blockingKey{key.Name, {}};
        for (const QString& column : key.Columns)
            blockingKey.Columns.push_back(&records.Column(column));
        FKeys.push_back(std::move(blockingKey));
    }
    for (int key = 0; key < static_cast<int>(FKeys.size()); ++key)
        AddBlocks(key, records.Count(), maxBlockSize);
}

bool TBlocks::Shares(int key, qint32 a, qint32 b) const {
    for (const TMatchColumn* column : FKeys[static_cast<size_t>(key)].Columns) {
        const auto valuesA = column->ValuesOf(a);
        const auto valuesB = column->ValuesOf(b);
        if (valuesA.empty() || valuesB.empty() || CompareShared(valuesA, valuesB) != 0)
            return false;
    }
    return true;
}

void TBlocks::AddBlocks(int key, qint32 records, qint32 maxBlockSize) {
    const std::vector<const TMatchColumn*>& columns = FKeys[static_cast<size_t>(key)].Columns;
    // Each record's key values, as one number per combination of its columns' values; a
    // collision of two combinations only makes a block larger, as Shares checks each pair.
    std::vector<std::pair<quint64, qint32>> entries;
    for (qint32 record = 0; record < records; ++record) {
        std::vector<quint64> hashes = {0};
        for (const TMatchColumn* column : columns) {
            std::vector<quint64> next;
            for (const quint64 hash : hashes) {
                for (const quint32 value : column->ValuesOf(record))
                    next.push_back(hash * 0x9E3779B97F4A7C15ULL + value + 1);
            }
            hashes = std::move(next);
        }
        for (const quint64 hash : hashes)
            entries.emplace_back(hash, record);
    }
    std::sort(entries.begin(), entries.end());
    for (size_t begin = 0; begin < entries.size();) {
        size_t end = begin + 1;
        while (end < entries.size() && entries[end].first == entries[begin].first)
            ++end;
        const auto size = static_cast<qint64>(end - begin);
        if (size > maxBlockSize) {
            ++FOversizedBlocks;
        } else if (size > 1) {
            for (size_t i = begin; i < end; ++i)
                FMembers.push_back(entries[i].second);
            FOffsets.push_back(FMembers.size());
            FKeyOfBlock.push_back(key);
            FPairsInBlocks += static_cast<quint64>(size * (size - 1) / 2);
        }
        begin = end;
    }
}

QStringList TBlocks::SharedKeys(qint32 a, qint32 b) const {
    QStringList names;
    for (int key = 0; key < static_cast<int>(FKeys.size()); ++key) {
        if (Shares(key, a, b))
            names.append(FKeys[static_cast<size_t>(key)].Name);
    }
    return names;
}
