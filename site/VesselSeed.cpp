#include "site/VesselSeed.h"

#include "site/SeedVariations.h"

#include <cmath>

namespace {

enum TVesselRole { Duplicate = 0, BlankRegistration, RegistrationTransposed, HinOneOff };

const QStringList VesselNames = {"SEA BREEZE", "REEL TIME",    "KNOT WORKING", "AQUA HOLIC",
                                 "SALTY DOG",  "MISS BEHAVIN", "LUCKY STRIKE", "BLUE HERON",
                                 "OFFICE",     "SEAS THE DAY", "ISLAND TIME",  "FREEDOM"};

}  // namespace

TVesselSeed::TVesselSeed(TSeedContext& context, TReferenceSeed& references)
    : C(context),
      FReferences(references),
      FMergeFields(MergeFieldsOf(QStringLiteral("MHI"))),
      FVessels(C.Databases.Table(
          "VAZ.MasterIndexes", "Vessel",
          {"MHINo", "Name", "HIN", "USCGDocumentNumber", "RegistrationNumber", "RegistrationState",
           "VesselType", "Make", "Model", "Year", "Color", "Length", "LengthType", "HullMaterial",
           "Propulsion", "FederalDefinition", "Created", "UniqueKey"})),
      FEngines(C.Databases.Table("VAZ.MasterIndexes", "VesselEngine",
                                 {"VesselKey", "EngineMake", "EngineModel", "SerialNumber", "Horsepower",
                                  "FuelType", "EngineType", "UniqueKey"})),
      FPersonLinks(C.Databases.Table("VAZ.MasterIndexes", "VesselPerson",
                                     {"VesselKey", "PersonKey", "RelationshipType", "UniqueKey"})),
      FBusinessLinks(C.Databases.Table("VAZ.MasterIndexes", "VesselBusiness",
                                       {"VesselKey", "BusinessKey", "RelationshipType", "UniqueKey"})) {}

void TVesselSeed::Run() {
    const std::vector<TPlantType> plants = {
        {QStringLiteral("equal registration number, state, make, type and year"), 1.0, true,
         DuplicateGroupMembers},
        {QStringLiteral("blank registration number"), 0.1, true,
         [](TSeedRandom&) {
             return std::vector<TPlantMember>{{BlankRegistration, NearMissKind}, {Duplicate, NearMissKind}};
         }},
    };
    std::vector<TPlantType> allPlants = plants;
    allPlants.push_back(PairPlant("two characters of the registration swapped", 0.1, RegistrationTransposed,
                                  RegistrationTransposed, NearDuplicatesKind));
    allPlants.push_back(PairPlant("the HIN one character off, no registration", 0.1, HinOneOff, HinOneOff,
                                  NearDuplicatesKind));
    TMasterSeries<TVessel>(*this, C.Vessels, C.Random, QStringLiteral("MHI"), C.Options.DuplicateRate,
                           allPlants, C.Manifest)
        .Run();
}

TVesselEngine TVesselSeed::NewEngine() {
    TVesselEngine engine;
    const TLookupChoice& make = C.Random.Pick(C.Lists.Lookup("VesselEngineMake").Choices);
    engine.Make = make.Store;
    engine.Model = C.Random.Pick(make.Details);
    engine.Serial = C.Random.Pattern(u"9A999999");
    engine.Horsepower = static_cast<int>(C.Random.Between(2, 30) * 10);
    engine.Fuel = C.Random.Chance(0.9) ? QStringLiteral("GAS") : QStringLiteral("DIESEL");
    engine.Type = C.AnyChoice("VesselEngineType");
    return engine;
}

TVessel TVesselSeed::Fresh(qint64 index) {
    TVessel vessel;
    vessel.Created = C.Vessels.Created(index);
    if (C.Random.Chance(0.4))
        vessel.Name = C.Random.Pick(VesselNames);
    if (C.Random.Chance(0.9))
        vessel.Hin = C.Random.Pattern(u"AAA99999A999");
    // Documented vessels carry a federal number; most others a state registration.
    if (C.Random.Chance(0.1))
        vessel.UscgNumber = C.Random.Digits(7);
    if (vessel.UscgNumber.isEmpty() || C.Random.Chance(0.3)) {
        vessel.Registration = C.Random.Pattern(u"FL9999AA");
        vessel.RegistrationState = C.Configuration.State;
    }
    const TLookupChoice& make = C.Random.Pick(C.Lists.Lookup("VesselMake").Choices);
    vessel.Make = make.Store;
    vessel.Model = C.Random.Pick(make.Details);
    vessel.Type = C.Random.Pick(C.Lists.Lookup("VesselType").Choices).Display;
    vessel.Color = C.Random.Pick(C.Lists.Lookup("VesselColor").Choices).Display;
    vessel.Year = static_cast<double>(DateOfDayNumber(vessel.Created).year() - C.Random.Below(25));
    vessel.Length = static_cast<double>(C.Random.Between(10, 45));
    vessel.HullMaterial = C.ChoiceKey("VesselHullMaterial", C.AnyChoice("VesselHullMaterial"));
    vessel.Propulsion = C.ChoiceKey("VesselPropulsion", C.AnyChoice("VesselPropulsion"));
    vessel.FederalDefinition =
        C.ChoiceKey("VesselFederalDefinition", vessel.Length < 16   ? QStringLiteral("CLASSA")
                                               : vessel.Length < 26 ? QStringLiteral("CLASS1")
                                               : vessel.Length < 40 ? QStringLiteral("CLASS2")
                                                                    : QStringLiteral("CLASS3"));
    for (qint64 count = C.Random.Between(0, 2); count > 0; --count)
        vessel.Engines.push_back(NewEngine());
    if (C.Persons.Count() > 0 && C.Random.Chance(0.5))
        vessel.Persons.push_back(C.Random.Below(C.Persons.Count()));
    if (C.Businesses.Count() > 0 && C.Random.Chance(0.05))
        vessel.Businesses.push_back(C.Random.Below(C.Businesses.Count()));
    return vessel;
}

void TVesselSeed::Shape(TVessel& vessel, int role) {
    // A planted group needs every compare field but the one its role blanks.
    vessel.Registration = role == BlankRegistration ? QString() : C.Random.Pattern(u"FL9999AA");
    vessel.RegistrationState = C.Configuration.State;
    if (role == HinOneOff && vessel.Hin.isEmpty())
        vessel.Hin = C.Random.Pattern(u"AAA99999A999");
}

TVessel TVesselSeed::Derive(const TVessel& first, qint64 index, int role) {
    TVessel dup = first;
    dup.Created = C.Vessels.Created(index);
    if (dup.Registration.isNull())
        dup.Registration = QStringLiteral("");
    if (C.Random.Chance(0.4))
        dup.Hin = QString();
    if (C.Random.Chance(0.5))
        dup.Name = C.Random.Chance(0.5) ? C.Random.Pick(VesselNames) : QString();
    if (C.Random.Chance(0.3))
        dup.Color = C.Random.Pick(C.Lists.Lookup("VesselColor").Choices).Display;
    dup.Engines.clear();
    if (!first.Engines.empty() && C.Random.Chance(0.5))
        dup.Engines.push_back(first.Engines.front());
    if (C.Random.Chance(0.3))
        dup.Engines.push_back(NewEngine());
    dup.Persons = C.DuplicateLinks(first.Persons, C.Persons, 0.5);
    dup.Businesses = C.DuplicateLinks(first.Businesses, C.Businesses, 0);
    if (role == RegistrationTransposed)
        dup.Registration = NeighboursSwapped(C.Random, first.Registration);
    if (role == HinOneOff) {
        dup.Hin = OneCharacterOff(C.Random, first.Hin, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
        dup.Registration = QStringLiteral("");
    }
    return dup;
}

void TVesselSeed::Write(const TVessel& vessel, qint64 index, const TEmission& emission) {
    const QString forced =
        emission.Duplicate ? FieldInTurn(FMergeFields, emission.DuplicateOrdinal) : QString();
    const QString number = C.Vessels.Number(index);
    const QString key = C.Vessels.Key(index);
    FVessels.Insert({number, vessel.Name, vessel.Hin, vessel.UscgNumber, vessel.Registration,
                     vessel.RegistrationState, vessel.Type, vessel.Make, vessel.Model, vessel.Year,
                     vessel.Color, vessel.Length, 0, vessel.HullMaterial, vessel.Propulsion,
                     vessel.FederalDefinition, vessel.Created, key});
    for (const TVesselEngine& e : vessel.Engines)
        FEngines.Insert({key, e.Make, e.Model, e.Serial, e.Horsepower, e.Fuel, e.Type, C.Random.UniqueKey()});
    for (const qint64 person : vessel.Persons) {
        FPersonLinks.Insert({key, C.Persons.Key(person),
                             C.ChoiceKey("VehiclePersonRelationshipType", "OWNER"), C.Random.UniqueKey()});
    }
    for (const qint64 business : vessel.Businesses) {
        FBusinessLinks.Insert({key, C.Businesses.Key(business),
                               C.ChoiceKey("VehicleBusinessRelationshipType", "OWNER"),
                               C.Random.UniqueKey()});
    }
    FReferences.Write(QStringLiteral("MHI"), {number, index, vessel.Created, QString()}, forced);
}
