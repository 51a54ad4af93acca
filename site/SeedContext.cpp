#include "site/SeedContext.h"

#include "data/QvErrors.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int HistoryYears = 20;
// The site's own agency: the prefix of its record numbers.
const QString SiteAgency = QStringLiteral("ZCSO");
const QStringList Quadrants = {"N", "S", "E", "W", "NE", "NW", "SE", "SW"};
const QStringList StreetSuffixes = {"ST", "AVE", "RD", "DR",  "LN",  "BLVD",
                                    "CT", "WAY", "PL", "CIR", "TER", "PKWY"};
const QStringList OtherAreaCodes = {"386", "352", "407", "813"};

qint64 AtLeastOne(qint64 count) {
    return std::max<qint64>(1, count);
}

}  // namespace

QString TStreetAddress::Line() const {
    QStringList parts = {HouseNu, Quad, Street};
    parts.removeAll(QString());
    parts.removeAll(QStringLiteral(""));
    return parts.join(u' ') + (HouseSu.isEmpty() ? QString() : QStringLiteral(" #") + HouseSu);
}

TSeedContext::TSeedContext(const TSeedOptions& options, TSiteDatabases& databases, TPlantManifest& manifest)
    : Options(options),
      Random(options.Seed),
      Lists(TSeedLists::Get()),
      Databases(databases),
      Manifest(manifest),
      Today(DayNumberOf(options.Today)),
      HistoryStart(DayNumberOf(options.Today.addYears(-HistoryYears))),
      Persons(options.Seed, SiteAgency, QStringLiteral("MNI"), options.Persons,
              options.Today.addYears(-HistoryYears), options.Today),
      Businesses(options.Seed, SiteAgency, QStringLiteral("MBI"), options.Businesses,
                 options.Today.addYears(-HistoryYears), options.Today),
      Vehicles(options.Seed, SiteAgency, QStringLiteral("MVI"), options.Vehicles,
               options.Today.addYears(-HistoryYears), options.Today),
      Vessels(options.Seed, SiteAgency, QStringLiteral("MHI"), options.Vessels,
              options.Today.addYears(-HistoryYears), options.Today),
      Offenses(options.Seed, SiteAgency, QStringLiteral("OFF"), AtLeastOne(options.Persons / 3),
               options.Today.addYears(-HistoryYears), options.Today),
      Calls(options.Seed, SiteAgency, QStringLiteral("CAD"), AtLeastOne(options.Persons),
            options.Today.addYears(-HistoryYears), options.Today) {
    Configuration.Agency = SiteAgency;
    Configuration.State = QStringLiteral("FL");
    Configuration.AreaCode = QStringLiteral("904");
    Configuration.County = QStringLiteral("ZUDARUVU");
}

QString TSeedContext::StreetName() {
    return Random.Pick(Lists.Streets) + u' ' + Random.Pick(StreetSuffixes);
}

TStreetAddress TSeedContext::Address() {
    const TTown& town = Random.Pick(Lists.Towns);
    TStreetAddress address;
    address.HouseNu = QString::number(Random.Chance(0.7) ? Random.Between(100, 9999) : Random.Between(1, 99));
    if (Random.Chance(0.2))
        address.Quad = Random.Pick(Quadrants);
    address.Street = StreetName();
    if (Random.Chance(0.15))
        address.HouseSu = QString::number(Random.Between(1, 40)) + Random.Letters(Random.Below(2));
    address.City = town.City;
    address.State = Configuration.State;
    address.Zip = town.Zip;
    return address;
}

QString TSeedContext::Phone() {
    const QString area = Random.Chance(0.8) ? Configuration.AreaCode : Random.Pick(OtherAreaCodes);
    return u'(' + area + u')' + QString::number(Random.Between(200, 999)) + u'-' + Random.Digits(4);
}

namespace {

const QString& Ranked(TSeedRandom& random, const TRankedNames& names) {
    const double draw = random.Unit() * names.Cumulative.back();
    const auto rank =
        std::upper_bound(names.Cumulative.begin(), names.Cumulative.end(), draw) - names.Cumulative.begin();
    return names.Names[std::min<qsizetype>(rank, names.Names.size() - 1)];
}

}  // namespace

QString TSeedContext::PersonName(const QString& sex) {
    const bool male = sex == u"M" || (sex != u"F" && Random.Chance(0.5));
    return Ranked(Random, male ? Lists.MaleNames : Lists.FemaleNames);
}

const QString& TSeedContext::Surname() {
    return Ranked(Random, Lists.Surnames);
}

double TSeedContext::DayAfter(double from, double days) {
    return from + Random.Real(0, std::max(0.0, std::min(days, Today + 1 - from)));
}

QString TSeedContext::ChoiceKey(const QString& lookup, const QString& store) const {
    const auto choices = Configuration.LookupChoiceKeys.find(lookup);
    if (choices != Configuration.LookupChoiceKeys.end()) {
        const auto key = choices->second.find(store);
        if (key != choices->second.end())
            return key->second;
    }
    throw EQvError(QStringLiteral("The lookup %1 has no choice %2.").arg(lookup, store));
}

const QString& TSeedContext::AnyChoice(const QString& lookup) {
    return Random.Pick(Lists.Lookup(lookup).Choices).Store;
}

QString TSeedContext::TrackingChoice(int category) {
    return Random.Pick(Configuration.TrackingChoices.at(category));
}

QString TSeedContext::AnyOfficer() {
    return Random.Pick(Configuration.OfficerPerNos);
}

std::vector<qint64> TSeedContext::DuplicateLinks(const std::vector<qint64>& firstLinks,
                                                 const TRecordSeries& series, double chance) {
    std::vector<qint64> links;
    if (!firstLinks.empty())
        links.push_back(firstLinks.front());
    if (series.Count() > 0 && Random.Chance(chance))
        links.push_back(Random.Below(series.Count()));
    return links;
}
