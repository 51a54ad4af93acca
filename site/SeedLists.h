#pragma once
// The lists the seed data is drawn from (site/data): names, streets, towns, trades and the
// lookups of the lookup database, read once from the program's resources.

#include <QString>
#include <QStringList>

#include <vector>

struct TTown {
    QString City;
    QString Zip;
};

struct TTrade {
    QString Name;          // as it appears in a business's name
    QString BusinessType;  // Cfg..CfgBusinessType.Description
    QString StandardType;  // Cfg..CfgBusinessTypeStandard.Description
};

struct TCodeName {
    QString Code;
    QString Name;
};

struct TLookupChoice {
    QString Store;
    QString Display;
    QStringList Details;
};

struct TLookup {
    QString Name;
    bool FreeEntry = false;
    std::vector<TLookupChoice> Choices;
};

// Names in the order of their frequency, the most common first, with the running sums of
// how often each is drawn: a name of rank k (from 0) as often as 1 / (k + flatness).
struct TRankedNames {
    TRankedNames(QStringList names, double flatness);
    QStringList Names;
    std::vector<double> Cumulative;
};

class TSeedLists {
public:
    static const TSeedLists& Get();

    const TLookup& Lookup(const QString& name) const;

    TRankedNames Surnames;
    TRankedNames MaleNames;
    TRankedNames FemaleNames;
    QStringList Streets;
    QStringList Nicknames;
    QStringList Occupations;
    std::vector<TTown> Towns;
    std::vector<TTrade> Trades;
    std::vector<TCodeName> States;
    std::vector<TLookup> Lookups;

private:
    TSeedLists();
};
