#pragma once
// What every part of the seed shares: the options, the random source, the lists, the
// databases being filled, the numbered series of records, the configuration facts that
// records refer to, and small makers of addresses, phone numbers and dates.

#include "site/PlantManifest.h"
#include "site/RecordSeries.h"
#include "site/SeedLists.h"
#include "site/SeedRandom.h"
#include "site/SiteDatabases.h"

#include <QDate>

#include <map>
#include <optional>

struct TSeedOptions {
    qint64 Persons = 10000;
    qint64 Businesses = 500;
    qint64 Vehicles = 6000;
    qint64 Vessels = 333;
    // Chance per new record that it starts a planted group of duplicates.
    double DuplicateRate = 0.05;
    quint64 Seed = 1;
    // The day the site's history ends; all dates of the seed are relative to it.
    QDate Today = QDate::currentDate();
};

// Keys of configuration rows that the records refer to.
struct TSeedConfiguration {
    QString Agency;    // the primary agency's abbreviation
    QString State;     // the site's state
    QString AreaCode;  // the default area code
    QString County;
    std::map<QString, QString> IdTypes;  // "DL", "SID", "DOC", "PASSPORT", "WITNESS" -> CFG_MNI_ID_TYPE key
    QString FaceType;                    // CFG_BIOMETRIC_TYPE key of face templates
    std::map<int, QStringList> TrackingChoices;  // category -> CfgSpecialTrackingChoices keys
    QStringList BusinessTypes;                   // CfgBusinessType key per entry of TSeedLists::Trades
    std::map<QString, std::map<QString, QString>> LookupChoiceKeys;  // lookup -> store value -> choice key
    QStringList OfficerPerNos;
};

struct TStreetAddress {
    QString HouseNu;
    QString Quad;
    QString Street;
    QString HouseSu;
    QString City;
    QString State;
    QString Zip;

    // "1234 N OAK ST" for reports.
    QString Line() const;
    bool operator==(const TStreetAddress&) const = default;
};

class TSeedContext {
public:
    TSeedContext(const TSeedOptions& options, TSiteDatabases& databases, TPlantManifest& manifest);

    const TSeedOptions Options;
    TSeedRandom Random;
    const TSeedLists& Lists;
    TSiteDatabases& Databases;
    TPlantManifest& Manifest;
    TSeedConfiguration Configuration;

    const double Today;         // day number of the end of the history
    const double HistoryStart;  // day number of its start
    const TRecordSeries Persons;
    const TRecordSeries Businesses;
    const TRecordSeries Vehicles;
    const TRecordSeries Vessels;
    const TRecordSeries Offenses;
    const TRecordSeries Calls;

    TStreetAddress Address();
    QString Phone();
    QString StreetName();
    // A given name for a person of sex (M, F or U), drawn as often as it is given.
    QString PersonName(const QString& sex);
    // A surname drawn as often as it is borne; any surname of the list, drawn evenly.
    const QString& Surname();
    const QString& AnySurname() { return Random.Pick(Lists.Surnames.Names); }
    // One of the most common names of a ranked list.
    const QString& CommonName(const TRankedNames& names) { return names.Names[Random.Below(10)]; }
    // A day number between from and the end of the history, at most within days of from.
    double DayAfter(double from, double days);
    // The key of a lookup choice; fails with EQvError when the lookup has no such store value.
    QString ChoiceKey(const QString& lookup, const QString& store) const;
    // The store value of a random choice of a lookup.
    const QString& AnyChoice(const QString& lookup);
    QString TrackingChoice(int category);
    QString AnyOfficer();
    // The links of a duplicate: the first of its first record's links (a link both share), and
    // with the chance given one of its own to any record of series.
    std::vector<qint64> DuplicateLinks(const std::vector<qint64>& firstLinks, const TRecordSeries& series,
                                       double chance);
};
