#pragma once
// How the values of one field of two records compare: each kind of comparison sorts a pair
// of values into one of its levels, from full agreement (level 0) down to disagreement.
// Values are normalised first (Normalised), so that the comparison sees what matters.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <span>
#include <string>
#include <string_view>

enum class TComparison {
    Exact,   // equal or different: sex, race, a state
    Name,    // equal, a nickname, an initial, a typo, different
    Date,    // equal, day and month swapped or one digit off, different (yyyyMMdd)
    Digits,  // equal, one character off (a typo, two neighbours swapped), different: numbers, plates
    Text,    // equal, alike (a typo, words left out or abbreviated), different: addresses, business names
    Shared,  // of fields with several values (phones): one value in common or none
};

// A level of a comparison of two values that one of them lacks: it says nothing.
constexpr int MissingLevel = -1;

// The names of the levels of a kind of comparison, best first.
const QStringList& LevelNames(TComparison comparison);
QString ComparisonName(TComparison comparison);

// The value as the comparison takes it (empty for a missing value): text in upper case
// without punctuation; numbers and plates without separators; dates as yyyyMMdd.
std::string Normalised(TComparison comparison, const QVariant& value);

// The level of two values of one field, both present.
int CompareValues(TComparison comparison, std::string_view a, std::string_view b);
// The level of two lists of values of a field with several values, both non-empty.
int CompareShared(std::span<const quint32> a, std::span<const quint32> b);
