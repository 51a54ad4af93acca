#pragma once
// Compares two records field by field: the comparison pattern holds each field's level
// (4 bits a field, MissingLevel where a record lacks the field).

#include "match/MatchRecords.h"

#include <cstdint>

using TPattern = std::uint64_t;

class TPairComparer {
public:
    static constexpr int MaxFields = 16;

    TPairComparer(const TMatchSchema& schema, const TMatchRecords& records);

    // The pattern of two records; swapped tells whether the swappable fields were compared crosswise.
    TPattern Compare(qint32 a, qint32 b, bool* swapped = nullptr) const;
    static int Level(TPattern pattern, int field);

    int FieldCount() const { return static_cast<int>(FColumns.size()); }
    const TMatchColumn& Column(int field) const { return *FColumns[static_cast<size_t>(field)]; }
    // The text of a record's value of a field (values joined by ", " where it has several).
    QString Text(int field, qint32 record) const;

private:
    int CompareField(int field, qint32 a, qint32 b) const;
    // Field of a against other field of b, both compared as field.
    int CompareAcross(int field, qint32 a, int other, qint32 b) const;
    static TPattern WithLevel(TPattern pattern, int field, int level);

    std::vector<const TMatchColumn*> FColumns;
    int FSwapFirst = -1;
    int FSwapSecond = -1;
};
