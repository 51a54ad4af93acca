#pragma once
// The blocks of records that share a blocking key value. Only pairs within a block are
// compared, and each pair once: a pair of a later key that an earlier key already brought
// together is left out. Blocks too large to compare pair by pair (a value that thousands
// of records share says little) are left out and counted.

#include "match/MatchRecords.h"

#include <cstdint>

class TBlocks {
public:
    TBlocks(const TMatchSchema& schema, const TMatchRecords& records, qint32 maxBlockSize);

    size_t Count() const { return FKeyOfBlock.size(); }
    // The pairs the blocks hold (some of them repeats that ForEachPair leaves out).
    quint64 PairsInBlocks() const { return FPairsInBlocks; }
    // Blocks left out for their size, and the records in them.
    qint64 OversizedBlocks() const { return FOversizedBlocks; }
    // The names of the keys that two records share.
    QStringList SharedKeys(qint32 a, qint32 b) const;

    // Calls visit(a, b) for every pair of block that no earlier key brought together, a < b.
    template <typename TVisit>
    void ForEachPair(size_t block, TVisit&& visit) const {
        const int key = FKeyOfBlock[block];
        const qint32* first = FMembers.data() + FOffsets[block];
        const qint32* last = FMembers.data() + FOffsets[block + 1];
        for (const qint32* i = first; i != last; ++i) {
            for (const qint32* j = i + 1; j != last; ++j) {
                if (*i != *j && Shares(key, *i, *j) && !SharedEarlier(key, *i, *j))
                    visit(std::min(*i, *j), std::max(*i, *j));
            }
        }
    }

private:
    struct TKey {
        QString Name;
        std::vector<const TMatchColumn*> Columns;
    };
    bool Shares(int key, qint32 a, qint32 b) const;
    bool SharedEarlier(int key, qint32 a, qint32 b) const {
        for (int earlier = 0; earlier < key; ++earlier) {
            if (Shares(earlier, a, b))
                return true;
        }
        return false;
    }
    void AddBlocks(int key, qint32 records, qint32 maxBlockSize);

    std::vector<TKey> FKeys;
    std::vector<int> FKeyOfBlock;
    std::vector<quint64> FOffsets = {0};
    std::vector<qint32> FMembers;
    quint64 FPairsInBlocks = 0;
    qint64 FOversizedBlocks = 0;
};
