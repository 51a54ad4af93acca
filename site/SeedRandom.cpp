#include "site/SeedRandom.h"

#include "data/QvUniqueID.h"

namespace {

// SplitMix64: turns consecutive numbers into well-mixed ones.
quint64 Mix(quint64 value) {
    value += 0x9E3779B97F4A7C15ULL;
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ULL;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBULL;
    return value ^ (value >> 31);
}

quint64 HashOf(std::string_view text) {
    quint64 hash = 0xCBF29CE484222325ULL;  // FNV-1a
    for (const char c : text)
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3ULL;
    return hash;
}

// A random (version 4) GUID from two 64-bit numbers.
QUuid GuidOf(quint64 high, quint64 low) {
    high = (high & ~0xF000ULL) | 0x4000ULL;
    low = (low & ~(0xC0ULL << 56)) | (0x80ULL << 56);
    return QUuid(static_cast<uint>(high >> 32), static_cast<ushort>(high >> 16), static_cast<ushort>(high),
                 static_cast<uchar>(low >> 56), static_cast<uchar>(low >> 48), static_cast<uchar>(low >> 40),
                 static_cast<uchar>(low >> 32), static_cast<uchar>(low >> 24), static_cast<uchar>(low >> 16),
                 static_cast<uchar>(low >> 8), static_cast<uchar>(low));
}

}  // namespace

qint64 TSeedRandom::Below(qint64 bound) {
    // Lemire's multiply-and-shift: unbiased enough for seed data, and the same everywhere.
    return static_cast<qint64>((static_cast<unsigned __int128>(Next()) * static_cast<quint64>(bound)) >> 64);
}

QString TSeedRandom::Characters(QStringView alphabet, int count) {
    QString result(count, Qt::Uninitialized);
    for (QChar& c : result)
        c = alphabet[Below(alphabet.size())];
    return result;
}

QString TSeedRandom::Pattern(QStringView pattern) {
    QString result;
    result.reserve(pattern.size());
    for (const QChar c : pattern) {
        if (c == u'A')
            result += Letters(1);
        else if (c == u'9')
            result += Digits(1);
        else
            result += c;
    }
    return result;
}

QUuid TSeedRandom::Guid() {
    const quint64 high = Next();
    return GuidOf(high, Next());
}

QString TSeedRandom::UniqueKey() {
    return UniqueKeyFromGuid(Guid());
}

QString IndexedUniqueKey(quint64 seed, std::string_view series, qint64 index) {
    const quint64 base = Mix(seed ^ HashOf(series)) + static_cast<quint64>(index) * 2;
    return UniqueKeyFromGuid(GuidOf(Mix(base), Mix(base + 1)));
}
