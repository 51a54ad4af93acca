#include "site/BusinessSeed.h"

#include "site/SeedVariations.h"

#include <cmath>
#include <map>

namespace {

enum TBusinessRole {
    Duplicate = 0,
    Inactive,
    BlankName,
    ActiveRecord,
    NameTypo,
    NameAbbreviated,
    AddressVaried,
    Branch
};

const QStringList NameWords = {"SUNRISE",   "FIRST COAST", "BAYSIDE", "ALLSTAR", "PREMIER", "SUNSHINE",
                               "RIVERSIDE", "GATEWAY",     "LIBERTY", "PALM",    "COASTAL", "CROWN"};
const QStringList Suffixes = {"", "", "", " INC", " LLC", " & SONS", " CO"};
const QStringList ContactTypes = {"OWNER", "MANAGER", "KEY HOLDER"};

}  // namespace

TBusinessSeed::TBusinessSeed(TSeedContext& context, TReferenceSeed& references)
    : C(context),
      FReferences(references),
      FMergeFields(MergeFieldsOf(QStringLiteral("MBI"))),
      FBusinesses(C.Databases.Table(
          "MBI", "MBI",
          {"ECSOBID", "Business", "HouseNu", "Quad", "Street", "HouseSu", "City", "State", "Zip", "PHONE1",
           "PHONE2", "DECALNO", "Active", "FK_BusinessType", "BEGIN", "END", "Created", "UniqueKey"})),
      FContacts(
          C.Databases.Table("MBI", "MBI_CONTACT", {"ECSOBID", "MNINo", "ContactType", "Phone", "UniqueKey"})),
      FAlarms(
          C.Databases.Table("MBI", "MBI_ALARM",
                            {"ECSOBID", "PermitNo", "AlarmCompany", "IssueDate", "ExpireDate", "UniqueKey"})),
      FVehicleLinks(C.Databases.Table("VAZ.MasterIndexes", "VehicleBusiness",
                                      {"VehicleKey", "BusinessKey", "RelationshipType", "UniqueKey"})),
      FVesselLinks(C.Databases.Table("VAZ.MasterIndexes", "VesselBusiness",
                                     {"VesselKey", "BusinessKey", "RelationshipType", "UniqueKey"})) {}

void TBusinessSeed::Run() {
    const std::vector<TPlantType> plants = {
        {QStringLiteral("equal name and address"), 1.0, true, DuplicateGroupMembers},
        {QStringLiteral("equal name and address, one of them out of business"), 0.1, true,
         [](TSeedRandom&) {
             return std::vector<TPlantMember>{{ActiveRecord, AutoNearMissKind}, {Inactive, AutoNearMissKind}};
         }},
        {QStringLiteral("blank business name"), 0.1, true,
         [](TSeedRandom&) {
             return std::vector<TPlantMember>{{BlankName, NearMissKind}, {Duplicate, NearMissKind}};
         }},
    };
    std::vector<TPlantType> allPlants = plants;
    allPlants.push_back(PairPlant("a typo in the name", 0.1, NameTypo, NameTypo, NearDuplicatesKind));
    allPlants.push_back(PairPlant("the name abbreviated otherwise", 0.1, NameAbbreviated, NameAbbreviated,
                                  NearDuplicatesKind));
    allPlants.push_back(
        PairPlant("the address written otherwise", 0.1, AddressVaried, AddressVaried, NearDuplicatesKind));
    allPlants.push_back(
        PairPlant("another branch of the same name", 0.05, Duplicate, Branch, LookAlikesKind));
    TMasterSeries<TBusiness>(*this, C.Businesses, C.Random, QStringLiteral("MBI"), C.Options.DuplicateRate,
                             allPlants, C.Manifest)
        .Run();
}

QString TBusinessSeed::NewName(int trade) {
    const QString& tradeName = C.Lists.Trades[static_cast<size_t>(trade)].Name;
    const double form = C.Random.Unit();
    const QString owner = form < 0.5
                              ? C.AnySurname() + (C.Random.Chance(0.5) ? QStringLiteral("'S") : QString())
                          : form < 0.8 ? C.Random.Pick(NameWords)
                                       : C.Random.Pick(C.Lists.Towns).City;
    return (owner + u' ' + tradeName + C.Random.Pick(Suffixes)).left(30);
}

std::pair<qint64, QString> TBusinessSeed::NewContact() {
    const qint64 person = C.Random.Below(C.Persons.Count());
    return {person, C.Random.Pick(ContactTypes)};
}

TBusiness TBusinessSeed::Fresh(qint64 index) {
    TBusiness business;
    business.Created = C.Businesses.Created(index);
    business.Trade = static_cast<int>(C.Random.Below(static_cast<qint64>(C.Lists.Trades.size())));
    business.Name = NewName(business.Trade);
    business.Address = C.Address();
    if (C.Random.Chance(0.8))
        business.Phone1 = C.Phone();
    if (C.Random.Chance(0.2))
        business.Phone2 = C.Phone();
    if (C.Random.Chance(0.15))
        business.Decal = QStringLiteral("D") + C.Random.Digits(6);
    business.Active = C.Random.Chance(0.9);
    business.Typed = C.Random.Chance(0.9);
    if (C.Random.Chance(0.7))
        business.Begin = std::floor(business.Created - C.Random.Real(0, 5000));
    if (!business.Active)
        business.End = std::floor(C.DayAfter(business.Created, 2000));
    if (C.Persons.Count() > 0 && C.Random.Chance(0.4)) {
        for (qint64 count = C.Random.Between(1, 2); count > 0; --count)
            business.Contacts.push_back(NewContact());
    }
    business.Alarm = C.Random.Chance(0.15);
    if (C.Vehicles.Count() > 0 && C.Random.Chance(0.15)) {
        for (qint64 count = C.Random.Between(1, 3); count > 0; --count)
            business.Vehicles.push_back(C.Random.Below(C.Vehicles.Count()));
    }
    const bool marine = C.Lists.Trades[static_cast<size_t>(business.Trade)].StandardType == u"Marine";
    if (C.Vessels.Count() > 0 && C.Random.Chance(marine ? 0.6 : 0.02))
        business.Vessels.push_back(C.Random.Below(C.Vessels.Count()));
    return business;
}

void TBusinessSeed::Shape(TBusiness& business, int role) {
    if (role == BlankName)
        business.Name = QString();
    if (role == ActiveRecord) {
        business.Active = true;
        business.End.reset();
    }
}

TBusiness TBusinessSeed::Derive(const TBusiness& first, qint64 index, int role) {
    if (role == Branch) {
        TBusiness branch = Fresh(index);
        branch.Name = first.Name;
        branch.Trade = first.Trade;
        return branch;
    }
    TBusiness dup = first;
    dup.Created = C.Businesses.Created(index);
    if (dup.Name.isNull())
        dup.Name = QStringLiteral("");
    if (role == Inactive) {
        dup.Active = false;
        dup.End = std::floor(C.DayAfter(dup.Created, 700));
    }
    const double phone = C.Random.Unit();
    if (phone < 0.3)
        dup.Phone1 = QString();
    else if (phone < 0.5)
        dup.Phone1 = C.Phone();
    if (C.Random.Chance(0.5))
        dup.Phone2 = QString();
    if (C.Random.Chance(0.5))
        dup.Decal = QString();
    if (C.Random.Chance(0.5))
        dup.Begin.reset();
    dup.Contacts.clear();
    if (!first.Contacts.empty() && C.Random.Chance(0.5))
        dup.Contacts.push_back(first.Contacts.front());
    if (C.Persons.Count() > 0 && C.Random.Chance(0.5))
        dup.Contacts.push_back(NewContact());
    dup.Alarm = C.Random.Chance(0.3);
    dup.Vehicles = C.DuplicateLinks(first.Vehicles, C.Vehicles, 0.5);
    dup.Vessels = C.DuplicateLinks(first.Vessels, C.Vessels, 0);
    EnterDifferently(dup, role);
    return dup;
}

void TBusinessSeed::EnterDifferently(TBusiness& dup, int role) {
    static const QStringList legalForms = {QStringLiteral(" INC"), QStringLiteral(" LLC"),
                                           QStringLiteral(" CO")};
    if (role == NameTypo)
        dup.Name = Typo(C.Random, dup.Name);
    if (role == NameAbbreviated) {
        // "&" written out, a legal form left out, or one added.
        const auto form = std::find_if(legalForms.begin(), legalForms.end(),
                                       [&](const QString& f) { return dup.Name.endsWith(f); });
        if (dup.Name.contains(u'&'))
            dup.Name = dup.Name.replace(QStringLiteral("&"), QStringLiteral("AND")).left(30);
        else if (form != legalForms.end())
            dup.Name.chop(form->size());
        else
            dup.Name = (dup.Name + C.Random.Pick(legalForms)).left(30);
    }
    if (role == AddressVaried) {
        // The house number one digit off, or the street's kind written out.
        static const std::map<QString, QString> writtenOut = {
            {"ST", "STREET"},  {"AVE", "AVENUE"},     {"RD", "ROAD"},  {"DR", "DRIVE"},
            {"LN", "LANE"},    {"BLVD", "BOULEVARD"}, {"CT", "COURT"}, {"PL", "PLACE"},
            {"CIR", "CIRCLE"}, {"TER", "TERRACE"},    {"WAY", "WAY"},  {"PKWY", "PARKWAY"}};
        const QString kind = dup.Address.Street.section(u' ', -1);
        if (C.Random.Chance(0.5) && writtenOut.contains(kind) && writtenOut.at(kind) != kind)
            dup.Address.Street = dup.Address.Street.section(u' ', 0, -2) + u' ' + writtenOut.at(kind);
        else
            dup.Address.HouseNu = OneCharacterOff(C.Random, dup.Address.HouseNu, u"0123456789");
    }
}

void TBusinessSeed::Write(const TBusiness& business, qint64 index, const TEmission& emission) {
    const QString forced =
        emission.Duplicate ? FieldInTurn(FMergeFields, emission.DuplicateOrdinal) : QString();
    const QString number = C.Businesses.Number(index);
    const QString key = C.Businesses.Key(index);
    const TStreetAddress& a = business.Address;
    FBusinesses.Insert({number, business.Name, a.HouseNu, a.Quad, a.Street, a.HouseSu, a.City, a.State, a.Zip,
                        business.Phone1, business.Phone2, business.Decal, business.Active,
                        business.Typed ? C.Configuration.BusinessTypes[business.Trade] : QString(),
                        business.Begin, business.End, business.Created, key});
    std::vector<std::pair<qint64, QString>> contacts = business.Contacts;
    if (forced == u"MBI.MBI_CONTACT.ECSOBID" && contacts.empty() && C.Persons.Count() > 0)
        contacts.push_back(NewContact());
    for (const auto& [person, type] : contacts)
        FContacts.Insert({number, C.Persons.Number(person), type, C.Phone(), C.Random.UniqueKey()});
    if (business.Alarm || forced == u"MBI.MBI_ALARM.ECSOBID") {
        const double issued = std::floor(C.DayAfter(business.Created, 1000));
        FAlarms.Insert(
            {number, QStringLiteral("AP") + C.Random.Digits(6),
             C.Random.Pick(QStringList{"SENTRY ALARM CO", "COASTAL SECURITY", "SAFEGUARD SYSTEMS"}), issued,
             issued + 365, C.Random.UniqueKey()});
    }
    for (const qint64 vehicle : business.Vehicles)
        FVehicleLinks.Insert({C.Vehicles.Key(vehicle), key,
                              C.ChoiceKey("VehicleBusinessRelationshipType", "OWNER"), C.Random.UniqueKey()});
    for (const qint64 vessel : business.Vessels)
        FVesselLinks.Insert({C.Vessels.Key(vessel), key,
                             C.ChoiceKey("VehicleBusinessRelationshipType", "OWNER"), C.Random.UniqueKey()});
    FReferences.Write(QStringLiteral("MBI"), {number, index, business.Created, business.Name}, forced);
}
