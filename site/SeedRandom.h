#pragma once
// The deterministic random source of the seed data: the same seed gives the same site on
// every platform. std::mt19937_64 is fixed by the standard; the distributions are our own,
// since those of the standard library differ between implementations.

#include <QString>
#include <QStringList>
#include <QUuid>

#include <random>
#include <string_view>
#include <vector>

class TSeedRandom {
public:
    explicit TSeedRandom(quint64 seed) : FEngine(seed) {}

    quint64 Next() { return FEngine(); }
    // A number with 0 <= result < bound (bound > 0).
    qint64 Below(qint64 bound);
    // A number with low <= result <= high.
    qint64 Between(qint64 low, qint64 high) { return low + Below(high - low + 1); }
    // A number with 0 <= result < 1.
    double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
    double Real(double low, double high) { return low + (high - low) * Unit(); }
    bool Chance(double probability) { return Unit() < probability; }

    template <typename TList>
    const auto& Pick(const TList& items) {
        return items[static_cast<decltype(items.size())>(Below(static_cast<qint64>(items.size())))];
    }
    // A string of count characters drawn from alphabet.
    QString Characters(QStringView alphabet, int count);
    QString Digits(int count) { return Characters(u"0123456789", count); }
    QString Letters(int count) { return Characters(u"ABCDEFGHIJKLMNOPQRSTUVWXYZ", count); }
    // A text after pattern: each "A" becomes a letter, each "9" a digit, anything else stays.
    QString Pattern(QStringView pattern);

    QUuid Guid();
    // A new 22-character unique key of the records system.
    QString UniqueKey();

private:
    std::mt19937_64 FEngine;
};

// The unique key of the record at index of a series ("MNI", "MVI", ...): link rows refer
// to any master record by its key without the generator keeping the records in memory.
QString IndexedUniqueKey(quint64 seed, std::string_view series, qint64 index);
