#include "site/VehicleSeed.h"

#include "site/SeedVariations.h"

#include <cmath>

namespace {

enum TVehicleRole { Duplicate = 0, BlankYear, PlateTransposed, VinOneOff };

// VINs use neither I, O nor Q.
constexpr QStringView VinCharacters = u"ABCDEFGHJKLMNPRSTUVWXYZ0123456789";
const QStringList MotorcycleMakes = {"HD", "YAMA"};

QString StyleOf(const QString& type) {
    if (type == u"PK")
        return QStringLiteral("PK");
    if (type == u"SUV")
        return QStringLiteral("UT");
    if (type == u"VAN")
        return QStringLiteral("VN");
    if (type == u"MC")
        return QStringLiteral("MC");
    return QString();
}

}  // namespace

TVehicleSeed::TVehicleSeed(TSeedContext& context, TReferenceSeed& references)
    : C(context),
      FReferences(references),
      FMergeFields(MergeFieldsOf(QStringLiteral("MVI"))),
      FVehicles(C.Databases.Table(
          "VAZ.MasterIndexes", "Vehicle",
          {"MVINo", "VIN", "RegistrationTag", "RegistrationState", "RegistrationYear", "Make", "Model",
           "BodyStyle", "Year", "VehicleType", "Description", "Created", "UniqueKey"})),
      FColors(C.Databases.Table("VAZ.MasterIndexes", "VehicleColor",
                                {"VehicleKey", "BodyLocation", "Color", "UniqueKey"})),
      FFeatures(
          C.Databases.Table("VAZ.MasterIndexes", "VehicleFeature", {"VehicleKey", "Feature", "UniqueKey"})),
      FCommercial(C.Databases.Table("VAZ.MasterIndexes", "VehicleCommercial",
                                    {"CarrierName", "USDOTNumber", "GVWR", "CargoBodyType", "BusUse",
                                     "HazMat", "HazMatPlacard", "UniqueKey"})),
      FOdometer(C.Databases.Table("VAZ.MasterIndexes", "VehicleOdometer",
                                  {"VehicleKey", "Reading", "ReadingDate", "UniqueKey"})),
      FPictures(C.Databases.Table("VAZ.MasterIndexes", "VehiclePicture",
                                  {"VehicleKey", "Caption", "FileName", "TakenDate", "UniqueKey"})),
      FTrailers(C.Databases.Table("VAZ.MasterIndexes", "VehicleTrailer",
                                  {"VehicleKey", "TrailerTag", "TrailerState", "TrailerVIN", "UniqueKey"})),
      FPersonLinks(C.Databases.Table("VAZ.MasterIndexes", "VehiclePerson",
                                     {"VehicleKey", "PersonKey", "RelationshipType", "UniqueKey"})),
      FBusinessLinks(C.Databases.Table("VAZ.MasterIndexes", "VehicleBusiness",
                                       {"VehicleKey", "BusinessKey", "RelationshipType", "UniqueKey"})) {}

void TVehicleSeed::Run() {
    const std::vector<TPlantType> plants = {
        {QStringLiteral("equal tag, state, make, model and year"), 1.0, true, DuplicateGroupMembers},
        {QStringLiteral("blank year"), 0.1, true,
         [](TSeedRandom&) {
             return std::vector<TPlantMember>{{BlankYear, NearMissKind}, {Duplicate, NearMissKind}};
         }},
    };
    std::vector<TPlantType> allPlants = plants;
    allPlants.push_back(PairPlant("two characters of the plate swapped", 0.1, PlateTransposed,
                                  PlateTransposed, NearDuplicatesKind));
    allPlants.push_back(
        PairPlant("the VIN one character off, no plate", 0.1, VinOneOff, VinOneOff, NearDuplicatesKind));
    TMasterSeries<TVehicle>(*this, C.Vehicles, C.Random, QStringLiteral("MVI"), C.Options.DuplicateRate,
                            allPlants, C.Manifest)
        .Run();
}

QString TVehicleSeed::NewVin() {
    return C.Random.Characters(VinCharacters, 17);
}

TVehicleCommercial TVehicleSeed::NewCommercial(const TVehicle& vehicle) {
    TVehicleCommercial commercial;
    commercial.Carrier = C.AnySurname() + QStringLiteral(" TRUCKING");
    commercial.UsDot = C.Random.Digits(7);
    commercial.Gvwr = static_cast<double>(C.Random.Between(10, 80) * 1000);
    commercial.CargoBody = C.AnyChoice("TrafficCrashCommercialCargoBodyType");
    if (vehicle.Type == u"BUS")
        commercial.BusUse = C.AnyChoice("TrafficCrashBusUse");
    commercial.HazMat = C.Random.Chance(0.05);
    if (commercial.HazMat)
        commercial.Placard = C.Random.Digits(4);
    return commercial;
}

TVehicle TVehicleSeed::Fresh(qint64 index) {
    TVehicle vehicle;
    vehicle.Created = C.Vehicles.Created(index);
    const TLookupChoice& make = C.Random.Pick(C.Lists.Lookup("VehicleMake").Choices);
    vehicle.Make = make.Store;
    vehicle.Model = C.Random.Pick(make.Details);
    vehicle.Type = MotorcycleMakes.contains(make.Store)
                       ? QStringLiteral("MC")
                       : C.Random.Pick(QStringList{"PC", "PC", "PC", "PK", "SUV", "SUV", "VAN", "TK", "BUS"});
    vehicle.Style = StyleOf(vehicle.Type);
    if (vehicle.Style.isEmpty())
        vehicle.Style = C.Random.Pick(QStringList{"4D", "4D", "2D", "HB", "SW", "CV"});
    const int createdYear = DateOfDayNumber(vehicle.Created).year();
    vehicle.Year = static_cast<double>(createdYear - C.Random.Below(15));
    vehicle.Vin = C.Random.Chance(0.9) ? NewVin() : QString();
    vehicle.Tag = C.Random.Pattern(C.Random.Chance(0.5) ? u"AAA9999" : u"999AAA");
    vehicle.TagState = C.Random.Chance(0.9) ? C.Configuration.State : C.Random.Pick(C.Lists.States).Code;
    vehicle.RegistrationYear = static_cast<double>(createdYear);
    vehicle.Colors.emplace_back(QStringLiteral("BODY"), C.AnyChoice("VehicleColor"));
    if (C.Random.Chance(0.15))
        vehicle.Colors.emplace_back(QStringLiteral("TOP"), C.AnyChoice("VehicleColor"));
    if (C.Random.Chance(0.1))
        vehicle.Colors.emplace_back(QStringLiteral("TRIM"), C.AnyChoice("VehicleColor"));
    if (C.Random.Chance(0.2))
        vehicle.Features.append(C.AnyChoice("VehicleFeature"));
    if (C.Random.Chance(vehicle.Type == u"TK" || vehicle.Type == u"BUS" ? 0.7 : 0.03))
        vehicle.Commercial = NewCommercial(vehicle);
    if (C.Random.Chance(0.4)) {
        double reading = static_cast<double>(C.Random.Between(1000, 90000));
        double date = vehicle.Created;
        for (qint64 count = C.Random.Between(1, 3); count > 0; --count) {
            vehicle.Odometer.emplace_back(reading, std::floor(date));
            reading += static_cast<double>(C.Random.Between(2000, 20000));
            date = C.DayAfter(date, 500);
        }
    }
    if (C.Random.Chance(0.1))
        vehicle.Pictures.append(QStringLiteral("FRONT"));
    if (C.Random.Chance(0.03))
        vehicle.TrailerTag = C.Random.Pattern(u"AA9999");
    if (C.Persons.Count() > 0 && C.Random.Chance(0.25)) {
        const qint64 owner = C.Random.Below(C.Persons.Count());
        vehicle.Persons.emplace_back(owner, C.Random.Chance(0.8) ? "OWNER" : "LESSEE");
    }
    if (C.Businesses.Count() > 0 && C.Random.Chance(0.05))
        vehicle.Businesses.push_back(C.Random.Below(C.Businesses.Count()));
    return vehicle;
}

void TVehicleSeed::Shape(TVehicle& vehicle, int role) {
    if (role == BlankYear)
        vehicle.Year.reset();
    if (role == VinOneOff && vehicle.Vin.isEmpty())
        vehicle.Vin = NewVin();
}

TVehicle TVehicleSeed::Derive(const TVehicle& first, qint64 index, int role) {
    TVehicle dup = first;
    dup.Created = C.Vehicles.Created(index);
    const double vin = C.Random.Unit();
    if (vin < 0.4)
        dup.Vin = QString();
    else if (vin < 0.5)
        dup.Vin = NewVin();  // mistyped
    if (C.Random.Chance(0.3))
        dup.Style = QString();
    // The body colour as the other clerk saw it, and perhaps a trim colour.
    dup.Colors = {{QStringLiteral("BODY"),
                   C.Random.Chance(0.3) ? C.AnyChoice("VehicleColor") : first.Colors.front().second}};
    if (C.Random.Chance(0.4))
        dup.Colors.emplace_back(QStringLiteral("TRIM"), C.AnyChoice("VehicleColor"));
    dup.Features.clear();
    if (!first.Features.isEmpty() && C.Random.Chance(0.5))
        dup.Features.append(first.Features.first());
    if (C.Random.Chance(0.3))
        dup.Features.append(C.AnyChoice("VehicleFeature"));
    dup.Commercial.reset();
    if (C.Random.Chance(first.Commercial ? 0.5 : 0.2)) {
        dup.Commercial = NewCommercial(dup);
        // Entered with less care than the first time.
        dup.Commercial->Carrier = QString();
        if (C.Random.Chance(0.5))
            dup.Commercial->Gvwr.reset();
    }
    dup.Odometer.clear();
    if (C.Random.Chance(0.6))
        dup.Odometer.emplace_back(static_cast<double>(C.Random.Between(20000, 150000)),
                                  std::floor(dup.Created));
    dup.Pictures.clear();
    if (C.Random.Chance(0.3))
        dup.Pictures.append(QStringLiteral("REAR"));
    dup.TrailerTag = C.Random.Chance(0.1) ? C.Random.Pattern(u"AA9999") : QString();
    dup.Persons.clear();
    if (!first.Persons.empty())
        dup.Persons.push_back(first.Persons.front());
    if (C.Persons.Count() > 0 && C.Random.Chance(0.5))
        dup.Persons.emplace_back(C.Random.Below(C.Persons.Count()), "DRIVER");
    dup.Businesses = C.DuplicateLinks(first.Businesses, C.Businesses, 0.1);
    if (role == PlateTransposed)
        dup.Tag = NeighboursSwapped(C.Random, first.Tag);
    if (role == VinOneOff) {
        dup.Vin = OneCharacterOff(C.Random, first.Vin, VinCharacters);
        dup.Tag = QString();
    }
    return dup;
}

void TVehicleSeed::Write(const TVehicle& vehicle, qint64 index, const TEmission& emission) {
    const QString forced =
        emission.Duplicate ? FieldInTurn(FMergeFields, emission.DuplicateOrdinal) : QString();
    const QString number = C.Vehicles.Number(index);
    const QString key = C.Vehicles.Key(index);
    FVehicles.Insert({number, vehicle.Vin, vehicle.Tag, vehicle.TagState, vehicle.RegistrationYear,
                      vehicle.Make, vehicle.Model, vehicle.Style, vehicle.Year, vehicle.Type,
                      vehicle.Description, vehicle.Created, key});
    for (const auto& [location, color] : vehicle.Colors)
        FColors.Insert({key, location, color, C.Random.UniqueKey()});
    for (const QString& feature : vehicle.Features)
        FFeatures.Insert({key, feature, C.Random.UniqueKey()});
    if (const auto& c = vehicle.Commercial)
        FCommercial.Insert(
            {c->Carrier, c->UsDot, c->Gvwr, c->CargoBody, c->BusUse, c->HazMat, c->Placard, key});
    for (const auto& [reading, date] : vehicle.Odometer)
        FOdometer.Insert({key, reading, date, C.Random.UniqueKey()});
    for (const QString& picture : vehicle.Pictures) {
        FPictures.Insert({key, picture + QStringLiteral(" VIEW"),
                          QStringLiteral("vehicles/%1-%2.jpg").arg(number, picture.toLower()),
                          vehicle.Created, C.Random.UniqueKey()});
    }
    if (!vehicle.TrailerTag.isEmpty())
        FTrailers.Insert({key, vehicle.TrailerTag, C.Configuration.State, NewVin(), C.Random.UniqueKey()});
    for (const auto& [person, relationship] : vehicle.Persons) {
        FPersonLinks.Insert({key, C.Persons.Key(person),
                             C.ChoiceKey("VehiclePersonRelationshipType", relationship),
                             C.Random.UniqueKey()});
    }
    for (const qint64 business : vehicle.Businesses) {
        FBusinessLinks.Insert({key, C.Businesses.Key(business),
                               C.ChoiceKey("VehicleBusinessRelationshipType", "OWNER"),
                               C.Random.UniqueKey()});
    }
    FReferences.Write(QStringLiteral("MVI"), {number, index, vehicle.Created, QString()}, forced);
}
