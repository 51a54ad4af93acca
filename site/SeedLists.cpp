#include "site/SeedLists.h"

#include "data/QvErrors.h"

#include <QFile>

namespace {

// The lines of a list file, without blank lines and "#" comments.
QStringList ReadLines(const QString& name) {
    QFile file(QStringLiteral(":/site/data/") + name);
    if (!file.open(QIODevice::ReadOnly))
        throw EQvError(QStringLiteral("The seed list '%1' is missing.").arg(name));
    QStringList lines;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty() && !trimmed.startsWith(u'#'))
            lines.append(trimmed);
    }
    return lines;
}

QStringList Fields(const QString& line, int count, const QString& file) {
    QStringList fields = line.split(u'|');
    if (fields.size() < count)
        throw EQvError(QStringLiteral("Malformed line in %1: %2").arg(file, line));
    return fields;
}

std::vector<TLookup> ReadLookups() {
    std::vector<TLookup> lookups;
    for (const QString& line : ReadLines(QStringLiteral("lookups.txt"))) {
        if (line.startsWith(u'[')) {
            TLookup lookup;
            lookup.Name = line.mid(1, line.indexOf(u']') - 1);
            lookup.FreeEntry = line.contains(QStringLiteral("free-entry"));
            lookups.push_back(std::move(lookup));
            continue;
        }
        if (lookups.empty())
            throw EQvError(QStringLiteral("lookups.txt has a choice before its first lookup."));
        const QStringList fields = Fields(line, 2, QStringLiteral("lookups.txt"));
        lookups.back().Choices.push_back(
            {fields[0], fields[1],
             fields.size() > 2 ? fields[2].split(u',', Qt::SkipEmptyParts) : QStringList()});
    }
    return lookups;
}

// How flat the frequencies of the names are: SMITH is about 0.7 % of the surnames and
// JAMES 2.5 % of the men's names, as in the census lists the files come from.
constexpr double SurnameFlatness = 30;
constexpr double GivenNameFlatness = 10;

}  // namespace

TRankedNames::TRankedNames(QStringList names, double flatness) : Names(std::move(names)) {
    double sum = 0;
    for (qsizetype rank = 0; rank < Names.size(); ++rank) {
        sum += 1 / (static_cast<double>(rank) + flatness);
        Cumulative.push_back(sum);
    }
}

const TSeedLists& TSeedLists::Get() {
    static const TSeedLists lists;
    return lists;
}

TSeedLists::TSeedLists()
    : Surnames(ReadLines(QStringLiteral("surnames.txt")), SurnameFlatness),
      MaleNames(ReadLines(QStringLiteral("given-names-male.txt")), GivenNameFlatness),
      FemaleNames(ReadLines(QStringLiteral("given-names-female.txt")), GivenNameFlatness),
      Streets(ReadLines(QStringLiteral("streets.txt"))),
      Nicknames(ReadLines(QStringLiteral("nicknames.txt"))),
      Occupations(ReadLines(QStringLiteral("occupations.txt"))),
      Lookups(ReadLookups()) {
    for (const QString& line : ReadLines(QStringLiteral("cities.txt"))) {
        const QStringList fields = Fields(line, 2, QStringLiteral("cities.txt"));
        Towns.push_back({fields[0], fields[1]});
    }
    for (const QString& line : ReadLines(QStringLiteral("trades.txt"))) {
        const QStringList fields = Fields(line, 3, QStringLiteral("trades.txt"));
        Trades.push_back({fields[0], fields[1], fields[2]});
    }
    for (const QString& line : ReadLines(QStringLiteral("states.txt"))) {
        const QStringList fields = Fields(line, 2, QStringLiteral("states.txt"));
        States.push_back({fields[0], fields[1]});
    }
}

const TLookup& TSeedLists::Lookup(const QString& name) const {
    for (const TLookup& lookup : Lookups) {
        if (lookup.Name == name)
            return lookup;
    }
    throw EQvError(QStringLiteral("lookups.txt has no lookup '%1'.").arg(name));
}
