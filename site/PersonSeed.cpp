#include "site/PersonSeed.h"

#include "site/SeedVariations.h"

#include <bit>
#include <cmath>

namespace {

enum TPersonRole {
    Duplicate = 0,
    BlankFirstName,
    NoDateOfBirth,
    WithFingerprints,
    OtherPerson,
    // The same person entered again with a slip in one of the compare fields.
    LastNameTypo,
    FirstNameTypo,
    FirstNameFamiliar,
    NamesSwapped,
    MiddleNameShortened,
    BirthDayAndMonthSwapped,
    BirthDateDigitOff,
    // Different people who look alike.
    Twin,
    Father,
    Son,
    CommonNameFirst,
    CommonNameOther,
};

struct TFamiliarName {
    const char* Name;
    const char* Familiar;
    const char* Sex;
};
// Given names of the name lists and a familiar form they are entered as.
constexpr TFamiliarName FamiliarNames[] = {
    {"JAMES", "JIM", "M"},      {"JOHN", "JACK", "M"},         {"ROBERT", "BOB", "M"},
    {"MICHAEL", "MIKE", "M"},   {"WILLIAM", "BILL", "M"},      {"DAVID", "DAVE", "M"},
    {"RICHARD", "RICK", "M"},   {"JOSEPH", "JOE", "M"},        {"THOMAS", "TOM", "M"},
    {"CHARLES", "CHUCK", "M"},  {"CHRISTOPHER", "CHRIS", "M"}, {"DANIEL", "DANNY", "M"},
    {"ANTHONY", "TONY", "M"},   {"EDWARD", "ED", "M"},         {"STEVEN", "STEVE", "M"},
    {"PATRICIA", "PATTY", "F"}, {"JENNIFER", "JEN", "F"},      {"ELIZABETH", "BETH", "F"},
    {"SUSAN", "SUE", "F"},      {"MARGARET", "PEGGY", "F"},    {"KATHERINE", "KATE", "F"},
    {"DEBORAH", "DEBBIE", "F"}, {"REBECCA", "BECKY", "F"},     {"SAMANTHA", "SAM", "F"},
};

// The plants of the same person entered again with one slip, and of look-alikes.
struct TVariationPlant {
    const char* Reason;
    int First;  // the role of the group's first record
    int Other;
    const QString& Kind;
};
const TVariationPlant VariationPlants[] = {
    {"a typo in the last name", LastNameTypo, LastNameTypo, NearDuplicatesKind},
    {"a typo in the first name", FirstNameTypo, FirstNameTypo, NearDuplicatesKind},
    {"a familiar form of the first name", FirstNameFamiliar, FirstNameFamiliar, NearDuplicatesKind},
    {"first and last name swapped", NamesSwapped, NamesSwapped, NearDuplicatesKind},
    {"middle name left out or reduced to its initial", MiddleNameShortened, MiddleNameShortened,
     NearDuplicatesKind},
    {"day and month of birth swapped", BirthDayAndMonthSwapped, BirthDayAndMonthSwapped, NearDuplicatesKind},
    {"date of birth one digit off", BirthDateDigitOff, BirthDateDigitOff, NearDuplicatesKind},
    {"twins: last name, date of birth and address alike", Twin, Twin, LookAlikesKind},
    {"father and son: the same name, SR and JR", Father, Son, LookAlikesKind},
    {"a common name and the same date of birth", CommonNameFirst, CommonNameOther, LookAlikesKind},
};
// The share of each of them, of the duplicate rate.
constexpr double NearDuplicateShare = 0.1;
constexpr double LookAlikeShare = 0.05;

// The fingerprint biometric type (a fixed key of CFG_BIOMETRIC_TYPE).
const QString FingerprintType = QStringLiteral("1lInU7l1P6wAPaYVGpQ3pt");

struct TFlagChance {
    const char* Column;
    double Chance;
};
// The person's intel and status flags, with how often each is set.
constexpr TFlagChance FlagChances[] = {
    {"I_ConBurg", 0.01},  {"I_FTA", 0.04},      {"I_PDUI", 0.03},     {"I_VIOLENT", 0.03},
    {"I_GANGASS", 0.015}, {"I_GANGMEM", 0.01},  {"I_REGSXPR", 0.002}, {"I_CONSXOF", 0.008},
    {"I_REGCRIM", 0.01},  {"I_CONFEL", 0.04},   {"I_PRISREL", 0.02},  {"I_CONAROB", 0.005},
    {"I_NARCVIO", 0.03},  {"I_UNIVPRE", 0.01},  {"MENCHALL", 0.01},   {"PHYCHALL", 0.01},
    {"I_CWP", 0.04},      {"I_SUICIDE", 0.005}, {"I_LEO", 0.005},     {"I_STATEATT", 0.001},
    {"I_PRIVATT", 0.002}, {"I_SHOCAP", 0.003},  {"I_DECEASED", 0.01}, {"I_ThreatToLawEnforcement", 0.005},
    {"I_OTHER01", 0.005}, {"I_OTHER02", 0.003}, {"I_OTHER03", 0.005}, {"I_OTHER04", 0.002},
    {"I_OTHER05", 0},     {"I_OTHER06", 0},     {"I_OTHER07", 0},     {"I_OTHER08", 0},
    {"I_OTHER09", 0},     {"I_OTHER10", 0},     {"I_OTHER11", 0},     {"I_OTHER12", 0},
    {"WARACT", 0.02},     {"FI_REQUEST", 0.01}, {"JAILBOOK", 0.10},   {"TWARNING", 0.01}};

const QStringList MniColumns = {"ECSOID",     "MNINO",      "LNAME",   "FNAME",    "MNAME",   "TITLE",
                                "DOB",        "APPROX_AGE", "RACE",    "SEX",      "HEIGHT",  "WEIGHT",
                                "HAIR",       "EYES",       "SSN",     "FBI",      "IDNO",    "IDSTATE",
                                "IDTYPE",     "OCA",        "B_CITY",  "B_COUNTY", "B_STATE", "B_NATION",
                                "CITIZEN_OF", "CREATED",    "CREATET", "UNIQUEKEY"};

QStringList FlagColumns() {
    QStringList columns;
    for (const TFlagChance& flag : FlagChances)
        columns.append(QLatin1String(flag.Column));
    return columns;
}

const QStringList Countries = {"MEXICO",    "CUBA",    "HAITI",       "JAMAICA", "CANADA",   "HONDURAS",
                               "GUATEMALA", "VIETNAM", "PHILIPPINES", "INDIA",   "COLOMBIA", "GERMANY"};
const QStringList Marks = {"TAT R ARM|Tattoo right arm: rose",
                           "TAT L ARM|Tattoo left arm: name",
                           "TAT CHEST|Tattoo chest: eagle",
                           "TAT NECK|Tattoo neck: star",
                           "TAT BACK|Tattoo upper back: wings",
                           "SC L CHK|Scar left cheek",
                           "SC FHD|Scar forehead",
                           "SC R HND|Scar right hand",
                           "MISS FING|Missing finger left hand",
                           "BIRTHMARK|Birthmark right shoulder"};
const QStringList Relationships = {"SPOUSE", "SIBLING", "PARENT", "CHILD", "ASSOCIATE", "ROOMMATE"};
const QStringList Titles = {"JR", "SR", "II", "III"};

QString HeightText(int inches) {
    return QStringLiteral("%1'%2\"").arg(inches / 12).arg(inches % 12, 2, 10, QLatin1Char('0'));
}

// A social security number with two neighbouring digits swapped: a typing slip.
QString Transposed(QString ssn) {
    if (ssn.size() == 11)
        std::swap(ssn[7], ssn[8]);
    return ssn;
}

double Midnight(double day) {
    return std::floor(day);
}

}  // namespace

TPersonSeed::TPersonSeed(TSeedContext& context, TReferenceSeed& references)
    : C(context),
      FReferences(references),
      FMergeFields(MergeFieldsOf(QStringLiteral("MNI"))),
      FMni(C.Databases.Table("MNI", "MNI", MniColumns + FlagColumns())),
      FAddresses(C.Databases.Table("MNI", "MNI_ADD",
                                   {"ECSOID", "HOUSENU", "QUAD", "STREET", "HOUSESU", "CITY", "STATE", "ZIP",
                                    "CurrentAdd", "VerifyAdd", "From", "To", "DATE", "UniqueKey"})),
      FPhones(C.Databases.Table(
          "MNI", "MNI_PHONE",
          {"MNINo", "PhoneType", "PHONE", "PrimaryNumber", "From", "To", "DATE", "UniqueKey"})),
      FIds(C.Databases.Table("MNI", "MNI_ID",
                             {"MNINo", "TypeFKey", "ID", "IssuingState", "ExpirationDate", "CreatedDateTime",
                              "Comment", "UniqueKey"})),
      FCurrentIds(C.Databases.Table("MNI", "MNI_CURRENT_ID", {"MNINO", "TypeFKey", "UniqueKey"})),
      FAliases(C.Databases.Table("MNI", "MNI_AKA",
                                 {"ECSOID", "LNAME", "FNAME", "MNAME", "TITLE", "SSN", "DOB", "IDNO",
                                  "IDSTATE", "IDTYPE", "UNIQUEKEY"})),
      FNicknames(C.Databases.Table("MNI", "MNI_SNAM", {"ECSOID", "STREETNAME", "UNIQUEKEY"})),
      FOccupations(C.Databases.Table(
          "MNI", "MNI_OCCU",
          {"ECSOID", "Business", "Title", "ECSOBID", "FK_BusinessType", "From", "To", "UNIQUEKEY"})),
      FMarks(C.Databases.Table("MNI", "MNI_SMT", {"ECSOID", "SMTCode", "Description", "UNIQUEKEY"})),
      FRelations(
          C.Databases.Table("MNI", "MNI_RELATION", {"MNINo", "RelatedMNINo", "Relationship", "UniqueKey"})),
      FBiometrics(C.Databases.Table("MNI", "MNIBiometrics",
                                    {"MNINO", "BiometricType", "BiometricSubType", "MinutiaeString",
                                     "Quality", "CreationDate", "UniqueKey"})),
      FTracking(C.Databases.Table(
          "VAZ", "SpecialTracking",
          {"MNINo", "TrackingType", "MonitoringStatus", "ConvictionType", "OffenderTier", "RegistrationDate",
           "OccupancyDate", "FeesPaid", "AgencyCaseOfficerPerNo", "Comments", "UniqueKey"})),
      FTrackingAlerts(
          C.Databases.Table("VAZ", "SpecialTrackingAlert",
                            {"FK_SpecialTracking", "AlertType", "AlertDueDate", "Completed", "UniqueKey"})),
      FVehicleLinks(C.Databases.Table("VAZ.MasterIndexes", "VehiclePerson",
                                      {"VehicleKey", "PersonKey", "RelationshipType", "UniqueKey"})),
      FVesselLinks(C.Databases.Table("VAZ.MasterIndexes", "VesselPerson",
                                     {"VesselKey", "PersonKey", "RelationshipType", "UniqueKey"})) {}

void TPersonSeed::Run() {
    const std::vector<TPlantType> plants = {
        {QStringLiteral("equal last, first and middle name, race, sex and date of birth"), 1.0, true,
         DuplicateGroupMembers},
        {QStringLiteral("equal name and date of birth, fingerprints of different people"), 0.1, true,
         [](TSeedRandom&) {
             return std::vector<TPlantMember>{{WithFingerprints, BiometricConflictKind},
                                              {OtherPerson, BiometricConflictKind}};
         }},
        {QStringLiteral("blank first name"), 0.1, true,
         [](TSeedRandom&) {
             return std::vector<TPlantMember>{{BlankFirstName, NearMissKind}, {Duplicate, NearMissKind}};
         }},
        {QStringLiteral("no date of birth"), 0.1, true,
         [](TSeedRandom&) {
             return std::vector<TPlantMember>{{NoDateOfBirth, NearMissKind}, {Duplicate, NearMissKind}};
         }},
        {QStringLiteral("a group of two and a copy with a blank first name"), 0.05, true,
         [](TSeedRandom&) {
             return std::vector<TPlantMember>{
                 {Duplicate, DuplicatesKind}, {Duplicate, DuplicatesKind}, {BlankFirstName, NearMissKind}};
         }},
    };
    std::vector<TPlantType> allPlants = plants;
    for (const TVariationPlant& plant : VariationPlants) {
        allPlants.push_back(
            {QLatin1String(plant.Reason),
             &plant.Kind == &NearDuplicatesKind ? NearDuplicateShare : LookAlikeShare, true,
             [&plant](TSeedRandom&) {
                 return std::vector<TPlantMember>{{plant.First, plant.Kind}, {plant.Other, plant.Kind}};
             }});
    }
    TMasterSeries<TPerson>(*this, C.Persons, C.Random, QStringLiteral("MNI"), C.Options.DuplicateRate,
                           allPlants, C.Manifest)
        .Run();
}

TPerson TPersonSeed::Fresh(qint64 index) {
    TPerson person;
    person.Created = C.Persons.Created(index);
    person.FingerSeed = std::bit_cast<quint64>(person.Created);
    FreshIdentity(person);
    FreshBody(person);
    FreshFlags(person);
    FreshAddressesAndPhones(person);
    FreshIdentifiers(person);
    FreshExtras(person);
    return person;
}

void TPersonSeed::FreshIdentity(TPerson& person) {
    const double sex = C.Random.Unit();
    person.Sex = sex < 0.49 ? QStringLiteral("M") : sex < 0.98 ? QStringLiteral("F") : QStringLiteral("U");
    const double race = C.Random.Unit();
    person.Race = race < 0.58   ? QStringLiteral("W")
                  : race < 0.86 ? QStringLiteral("B")
                  : race < 0.91 ? QStringLiteral("A")
                  : race < 0.93 ? QStringLiteral("I")
                                : QStringLiteral("U");
    person.LastName = C.Surname();
    person.FirstName = C.PersonName(person.Sex);
    const double middle = C.Random.Unit();
    if (middle < 0.6)
        person.MiddleName = C.PersonName(person.Sex);
    else if (middle < 0.75)
        person.MiddleName = C.PersonName(person.Sex).left(1);
    else if (middle < 0.82)
        person.MiddleName = QStringLiteral("");  // blank, but not missing
    if (person.Sex == u"M" && C.Random.Chance(0.05))
        person.Title = C.Random.Pick(Titles);

    const double ageDraw = C.Random.Unit();
    const qint64 age = ageDraw < 0.07   ? C.Random.Between(12, 17)
                       : ageDraw < 0.77 ? C.Random.Between(18, 45)
                       : ageDraw < 0.97 ? C.Random.Between(46, 70)
                                        : C.Random.Between(71, 90);
    const double missing = C.Random.Unit();
    if (missing < 0.015) {
        person.ApproxAge = QStringLiteral("%1-%2").arg(age / 5 * 5).arg(age / 5 * 5 + 5);
    } else if (missing < 0.019) {
        person.Dob = 0;  // 1 January 1900: entered as "unknown"
    } else {
        person.Dob = Midnight(person.Created - static_cast<double>(age) * 365.25 - C.Random.Real(0, 365));
    }

    if (C.Random.Chance(0.75)) {
        person.Ssn = QStringLiteral("%1-%2-%3")
                         .arg(C.Random.Between(1, 665), 3, 10, QLatin1Char('0'))
                         .arg(C.Random.Between(1, 99), 2, 10, QLatin1Char('0'))
                         .arg(C.Random.Between(1, 9999), 4, 10, QLatin1Char('0'));
    }
    if (C.Random.Chance(0.08))
        person.Fbi = C.Random.Pattern(u"999999AA9");
    if (C.Random.Chance(0.75)) {
        person.IdNo = person.LastName.left(1) + C.Random.Digits(12);
        person.IdState = C.Random.Chance(0.88) ? C.Configuration.State : C.Random.Pick(C.Lists.States).Code;
        person.IdType = C.Random.Chance(0.9) ? QStringLiteral("DL") : QStringLiteral("ID");
    }
    const double birth = C.Random.Unit();
    person.BirthNation = QStringLiteral("USA");
    person.CitizenOf = QStringLiteral("USA");
    if (birth < 0.65) {
        person.BirthCity = C.Random.Pick(C.Lists.Towns).City;
        person.BirthCounty = C.Configuration.County;
        person.BirthState = C.Configuration.State;
    } else if (birth < 0.93) {
        person.BirthState = C.Random.Pick(C.Lists.States).Code;
    } else {
        person.BirthNation = C.Random.Pick(Countries);
        if (C.Random.Chance(0.5))
            person.CitizenOf = person.BirthNation;
    }
}

void TPersonSeed::FreshBody(TPerson& person) {
    const bool male = person.Sex == u"M";
    const int inches = male ? static_cast<int>(64 + C.Random.Below(7) + C.Random.Below(8))
                            : static_cast<int>(59 + C.Random.Below(6) + C.Random.Below(7));
    const double height = C.Random.Unit();
    // "0'00\"" and 0 are what the records system stores for an unknown height and weight.
    person.Height = height < 0.015   ? QStringLiteral("0'00\"")
                    : height < 0.035 ? QString()
                                     : HeightText(inches);
    person.Weight = C.Random.Chance(0.015) ? 0
                    : male                 ? static_cast<int>(140 + C.Random.Below(80) + C.Random.Below(80))
                                           : static_cast<int>(100 + C.Random.Below(60) + C.Random.Below(60));
    const double age = person.Dob ? (person.Created - *person.Dob) / 365.25 : 30;
    const double hair = C.Random.Unit();
    if (age > 60 && hair < 0.5)
        person.Hair = hair < 0.3 ? QStringLiteral("GRY") : QStringLiteral("WHI");
    else if (male && age > 35 && hair < 0.08)
        person.Hair = QStringLiteral("BAL");
    else if (hair > 0.97)
        person.Hair = QString();
    else
        person.Hair =
            C.Random.Pick(QStringList{"BLK", "BLK", "BRO", "BRO", "BRO", "BLN", "BLN", "RED", "SDY"});
    const double eyes = C.Random.Unit();
    person.Eyes = eyes < 0.5    ? QStringLiteral("BRO")
                  : eyes < 0.72 ? QStringLiteral("BLU")
                  : eyes < 0.82 ? QStringLiteral("GRN")
                  : eyes < 0.94 ? QStringLiteral("HAZ")
                  : eyes < 0.98 ? QStringLiteral("BLK")
                                : QStringLiteral("GRY");
}

void TPersonSeed::FreshFlags(TPerson& person) {
    for (const TFlagChance& flag : FlagChances) {
        if (C.Random.Chance(flag.Chance))
            person.Flags.append(QLatin1String(flag.Column));
    }
    if (person.Flags.contains(u"JAILBOOK"))
        person.Oca = QStringLiteral("ZC") + C.Random.Digits(8);
    person.Tracked =
        person.Flags.contains(u"I_CONSXOF") || person.Flags.contains(u"I_REGSXPR") || C.Random.Chance(0.003);
}

TPersonAddress TPersonSeed::NewAddress(double from) {
    TPersonAddress address;
    address.Address = C.Address();
    address.From = Midnight(std::min(from, C.Today));
    address.Verified = C.Random.Chance(0.5);
    address.Recorded = C.DayAfter(address.From, 60);
    return address;
}

TPersonPhone TPersonSeed::NewPhone(int type, double from) {
    TPersonPhone phone;
    phone.Type = type;
    phone.Number = C.Phone();
    phone.From = Midnight(std::min(from, C.Today));
    return phone;
}

void TPersonSeed::FreshAddressesAndPhones(TPerson& person) {
    const double count = C.Random.Unit();
    const int addresses = count < 0.08 ? 0 : count < 0.55 ? 1 : count < 0.85 ? 2 : 3;
    double from = person.Created - C.Random.Real(0, 3650);
    for (int i = 0; i < addresses; ++i) {
        if (!person.Addresses.empty()) {
            person.Addresses.back().To = Midnight(from);
            // A slip of the pen now and then: a period that ends before it began.
            if (C.Random.Chance(0.01))
                person.Addresses.back().To = person.Addresses.back().From - C.Random.Between(1, 300);
        }
        person.Addresses.push_back(NewAddress(from));
        from = std::min(C.Today, from + C.Random.Real(200, 2000));
    }
    if (!person.Addresses.empty() && C.Random.Chance(0.3))
        person.Addresses.back().To = C.Today + C.Random.Between(30, 700);

    for (const auto& [type, chance] : {std::pair{1, 0.5}, std::pair{3, 0.6}, std::pair{2, 0.15}}) {
        if (!C.Random.Chance(chance))
            continue;
        if (C.Random.Chance(0.1)) {
            TPersonPhone older = NewPhone(type, person.Created - C.Random.Real(0, 2000));
            older.To = person.Created;
            person.Phones.push_back(older);
        }
        person.Phones.push_back(NewPhone(type, person.Created));
    }
}

void TPersonSeed::FreshIdentifiers(TPerson& person) {
    const double issued = person.Created - C.Random.Real(0, 1500);
    if (!person.IdNo.isEmpty()) {
        const QString type = person.IdType == u"DL" ? QStringLiteral("DL") : QStringLiteral("SID");
        if (type == u"DL" && C.Random.Chance(0.2)) {  // renewed under a new number
            person.Ids.push_back(
                {type, person.LastName.left(1) + C.Random.Digits(12), person.IdState, issued, issued - 2000});
        }
        person.Ids.push_back({type, person.IdNo, person.IdState, issued + 8 * 365, issued});
    }
    if (C.Random.Chance(0.12))
        person.Ids.push_back(
            {QStringLiteral("SID"), C.Random.Digits(8), C.Configuration.State, std::nullopt, issued});
    if (person.Flags.contains(u"JAILBOOK") && C.Random.Chance(0.5))
        person.Ids.push_back({QStringLiteral("DOC"), C.Random.Pattern(u"A999999"), C.Configuration.State,
                              std::nullopt, person.Created});
    if (C.Random.Chance(0.03))
        person.Ids.push_back(
            {QStringLiteral("PASSPORT"), C.Random.Digits(9), QString(), issued + 3650, issued});
}

TPersonAlias TPersonSeed::NewAlias(const TPerson& person) {
    TPersonAlias alias{person.LastName, person.FirstName, person.MiddleName, person.Title, person.Ssn,
                       person.Dob,      person.IdNo,      person.IdState,    person.IdType};
    const double kind = C.Random.Unit();
    if (kind < 0.4)
        alias.LastName = C.Surname();
    else if (kind < 0.7)
        alias.FirstName = C.PersonName(person.Sex);
    else if (kind < 0.9 || person.Ssn.isEmpty())
        alias.Dob =
            person.Dob ? std::optional<double>(*person.Dob + C.Random.Between(-400, 400)) : std::nullopt;
    else
        alias.Ssn = Transposed(person.Ssn);
    return alias;
}

TPersonOccupation TPersonSeed::NewOccupation(double after) {
    TPersonOccupation occupation;
    occupation.Trade = static_cast<int>(C.Random.Below(static_cast<qint64>(C.Lists.Trades.size())));
    occupation.Employer = C.AnySurname() + u' ' + C.Lists.Trades[occupation.Trade].Name;
    occupation.Title = C.Random.Pick(C.Lists.Occupations);
    occupation.From = Midnight(C.DayAfter(after - 1500, 1500));
    if (C.Random.Chance(0.3))
        occupation.To = Midnight(C.DayAfter(occupation.From, 1500));
    return occupation;
}

std::vector<TFinger> TPersonSeed::FreshFingers(double created, bool tenPrint) {
    std::vector<TFinger> fingers;
    const double captured = C.DayAfter(created, 30);
    for (const int position :
         tenPrint ? std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10} : std::vector<int>{2, 7})
        fingers.push_back({position, RandomFinger(C.Random), captured});
    return fingers;
}

void TPersonSeed::PrintTwoFingers(TPerson& person) {
    // The positions and the day come as for a fresh person; the points are the person's own.
    person.Fingers = FreshFingers(person.Created, false);
    TSeedRandom fingers(person.FingerSeed);
    TSeedRandom capture(std::bit_cast<quint64>(person.Created));
    for (TFinger& finger : person.Fingers)
        finger.Points = RecaptureFinger(capture, RandomFinger(fingers));
}

void TPersonSeed::AddRelation(TPerson& person) {
    const qint64 other = C.Random.Below(C.Persons.Count());
    person.Relations.emplace_back(other, C.Random.Pick(Relationships));
}

void TPersonSeed::FreshExtras(TPerson& person) {
    if (C.Random.Chance(0.08))
        person.Aliases.push_back(NewAlias(person));
    if (C.Random.Chance(0.05)) {
        person.Nicknames.append(C.Random.Pick(C.Lists.Nicknames));
        if (C.Random.Chance(0.1))
            person.Nicknames.append(C.Random.Pick(C.Lists.Nicknames));
    }
    if (C.Random.Chance(0.3))
        person.Occupations.push_back(NewOccupation(person.Created));
    if (C.Random.Chance(0.1))
        person.Marks.append(C.Random.Pick(Marks));
    if (C.Random.Chance(0.05))
        AddRelation(person);
    if (C.Vehicles.Count() > 0 && C.Random.Chance(0.4)) {
        for (qint64 count = C.Random.Between(1, 2); count > 0; --count)
            person.Vehicles.push_back(C.Random.Below(C.Vehicles.Count()));
    }
    if (C.Vessels.Count() > 0 && C.Random.Chance(0.03))
        person.Vessels.push_back(C.Random.Below(C.Vessels.Count()));
    const bool booked = person.Flags.contains(u"JAILBOOK");
    if (C.Random.Chance(booked ? 0.7 : 0.03))
        person.Fingers = FreshFingers(person.Created, true);
    else if (C.Random.Chance(0.03))
        person.Fingers = FreshFingers(person.Created, false);
    if (C.Random.Chance(0.02))
        person.Face = C.Random.Characters(u"0123456789ABCDEF", 64);
}

void TPersonSeed::Shape(TPerson& person, int role) {
    // A planted group needs every compare field, or the duplicates query could not find it anyway.
    if (!person.Dob || *person.Dob == 0) {
        person.Dob = Midnight(person.Created - C.Random.Real(18, 60) * 365.25);
        person.ApproxAge = QString();
    }
    switch (role) {
        case BlankFirstName:
            person.FirstName = QString();
            break;
        case NoDateOfBirth:
            person.Dob.reset();
            person.ApproxAge = QStringLiteral("30-35");
            break;
        case WithFingerprints:
            if (person.Fingers.size() < 10)
                person.Fingers = FreshFingers(person.Created, true);
            break;
        case FirstNameFamiliar: {
            const TFamiliarName& name = FamiliarNames[C.Random.Below(std::size(FamiliarNames))];
            person.FirstName = QLatin1String(name.Name);
            person.Sex = QLatin1String(name.Sex);
            break;
        }
        case MiddleNameShortened:
        case Twin:
            person.MiddleName = C.PersonName(person.Sex);
            break;
        case BirthDayAndMonthSwapped: {
            // A day that can be a month, and not the month itself.
            const QDate born = DateOfDayNumber(*person.Dob);
            const int day = static_cast<int>(C.Random.Between(1, 12));
            person.Dob =
                DayNumberOf(QDate(born.year(), day == born.month() ? day % 12 + 1 : born.month(), day));
            break;
        }
        case Father:
            person.Sex = QStringLiteral("M");
            person.Title = QStringLiteral("SR");
            person.MiddleName = C.PersonName(person.Sex);
            person.Dob = Midnight(person.Created - C.Random.Real(45, 75) * 365.25);
            break;
        case CommonNameFirst:
            person.Sex = QStringLiteral("M");
            person.LastName = C.CommonName(C.Lists.Surnames);
            person.FirstName = C.CommonName(C.Lists.MaleNames);
            person.MiddleName = C.PersonName(person.Sex);
            break;
        default:
            break;
    }
}

TPerson TPersonSeed::Derive(const TPerson& first, qint64 index, int role) {
    if (role >= LastNameTypo && role <= BirthDateDigitOff) {
        TPerson dup = Derive(first, index, Duplicate);
        EnterDifferently(dup, role);
        return dup;
    }
    if (role >= Twin)
        return LookAlike(first, index, role);
    const double created = C.Persons.Created(index);
    if (role == OtherPerson) {
        // Another person who happens to share name and date of birth: everything else is their own.
        TPerson other = Fresh(index);
        other.LastName = first.LastName;
        other.FirstName = first.FirstName;
        other.MiddleName = first.MiddleName;
        other.Race = first.Race;
        other.Sex = first.Sex;
        other.Dob = first.Dob;
        other.Fingers = FreshFingers(created, true);
        return other;
    }
    TPerson dup = first;
    dup.Created = created;
    // The same person entered again: the compare fields agree, the rest as a second clerk typed it.
    if (dup.FirstName.isNull() || role == BlankFirstName)
        dup.FirstName = QStringLiteral("");
    const double height = C.Random.Unit();
    if (height < 0.2)
        dup.Height = QStringLiteral("0'00\"");
    else if (height < 0.35)
        dup.Height = QString();
    if (C.Random.Chance(0.2))
        dup.Weight = 0;
    else if (dup.Weight > 0)
        dup.Weight += static_cast<int>(C.Random.Between(-10, 10));
    const double ssn = C.Random.Unit();
    if (ssn < 0.4)
        dup.Ssn = QString();
    else if (ssn < 0.5)
        dup.Ssn = Transposed(dup.Ssn);
    if (C.Random.Chance(0.2))
        dup.Hair = QString();
    if (C.Random.Chance(0.3))
        dup.IdNo = dup.IdState = dup.IdType = QString();
    if (C.Random.Chance(0.5))
        dup.Fbi = QString();
    if (C.Random.Chance(0.5))
        dup.Oca = QString();
    dup.Flags.clear();
    for (const QString& flag : first.Flags) {
        if (C.Random.Chance(0.5))
            dup.Flags.append(flag);
    }

    // Its own supporting rows: some repeat what the first record has, others are new.
    dup.Addresses.clear();
    if (!first.Addresses.empty() && C.Random.Chance(0.5)) {
        TPersonAddress repeated = first.Addresses.back();
        repeated.Recorded = created;
        dup.Addresses.push_back(repeated);
    }
    dup.Addresses.push_back(NewAddress(created - C.Random.Real(0, 200)));
    std::sort(dup.Addresses.begin(), dup.Addresses.end(),
              [](const TPersonAddress& a, const TPersonAddress& b) { return a.From < b.From; });

    dup.Phones.clear();
    std::vector<int> otherTypes;
    for (const int type : {1, 2, 3}) {
        if (std::none_of(first.Phones.begin(), first.Phones.end(),
                         [type](const TPersonPhone& p) { return p.Type == type; }))
            otherTypes.push_back(type);
    }
    dup.Phones.push_back(NewPhone(otherTypes.empty() ? 3 : C.Random.Pick(otherTypes), created));
    if (!first.Phones.empty() && C.Random.Chance(0.3))
        dup.Phones.push_back(NewPhone(first.Phones.back().Type, created));

    dup.Ids.clear();
    for (const TPersonId& id : first.Ids) {
        if (id.Type == u"DL" && id.Id == first.IdNo && C.Random.Chance(0.7))
            dup.Ids.push_back({id.Type, id.Id, id.State, id.Expires, created});
    }
    if (C.Random.Chance(0.5))
        dup.Ids.push_back(
            {QStringLiteral("SID"), C.Random.Digits(8), C.Configuration.State, std::nullopt, created});

    dup.Aliases.clear();
    if (C.Random.Chance(0.4))
        dup.Aliases.push_back(NewAlias(dup));
    dup.Nicknames.clear();
    if (C.Random.Chance(0.3))
        dup.Nicknames.append(C.Random.Pick(C.Lists.Nicknames));
    dup.Occupations.clear();
    if (C.Random.Chance(0.2))
        dup.Occupations.push_back(NewOccupation(created));
    dup.Marks.clear();
    if (C.Random.Chance(0.2))
        dup.Marks.append(first.Marks.isEmpty() ? C.Random.Pick(Marks) : first.Marks.first());
    dup.Relations.clear();
    if (C.Random.Chance(0.1))
        AddRelation(dup);

    // One link the first record has as well, and perhaps one of its own.
    dup.Vehicles = C.DuplicateLinks(first.Vehicles, C.Vehicles, first.Vehicles.empty() ? 0.2 : 0.5);
    dup.Vessels = C.DuplicateLinks(first.Vessels, C.Vessels, 0);

    // The same fingers taken again, later: a matcher finds them alike.
    dup.Fingers.clear();
    const double captured = C.DayAfter(created, 30);
    for (const TFinger& finger : first.Fingers) {
        if (first.Fingers.size() < 10 || C.Random.Chance(0.6) || finger.Position == 2 || finger.Position == 7)
            dup.Fingers.push_back({finger.Position, RecaptureFinger(C.Random, finger.Points),
                                   std::max(captured, finger.Captured + 1)});
    }
    if (first.Fingers.empty() && C.Random.Chance(0.1))
        PrintTwoFingers(dup);
    dup.Tracked = first.Tracked && C.Random.Chance(0.3);
    return dup;
}

void TPersonSeed::EnterDifferently(TPerson& dup, int role) {
    switch (role) {
        case LastNameTypo:
            dup.LastName = Typo(C.Random, dup.LastName);
            break;
        case FirstNameTypo:
            dup.FirstName = Typo(C.Random, dup.FirstName);
            break;
        case FirstNameFamiliar:
            for (const TFamiliarName& name : FamiliarNames) {
                if (dup.FirstName == QLatin1String(name.Name))
                    dup.FirstName = QLatin1String(name.Familiar);
            }
            break;
        case NamesSwapped:
            std::swap(dup.FirstName, dup.LastName);
            break;
        case MiddleNameShortened:
            dup.MiddleName = C.Random.Chance(0.5) ? QString() : dup.MiddleName.left(1);
            break;
        case BirthDayAndMonthSwapped:
            dup.Dob = DayAndMonthSwapped(*dup.Dob);
            break;
        case BirthDateDigitOff:
            dup.Dob = DateDigitOff(C.Random, *dup.Dob, dup.Created);
            break;
        default:
            break;
    }
    // A social security number typed with one digit wrong.
    if (dup.Ssn.size() == 11 && C.Random.Chance(0.15)) {
        qsizetype at = C.Random.Below(9);  // a digit of 123-45-6789
        at += at >= 3 ? 1 : 0;
        at += at >= 6 ? 1 : 0;
        dup.Ssn = dup.Ssn.left(at) + OneCharacterOff(C.Random, dup.Ssn.mid(at, 1), u"0123456789") +
                  dup.Ssn.mid(at + 1);
    }
}

TPerson TPersonSeed::LookAlike(const TPerson& first, qint64 index, int role) {
    TPerson other = Fresh(index);
    other.ApproxAge = QString();
    other.Title = QString();
    const TPersonAddress sharedAddress{first.Addresses.empty() ? C.Address() : first.Addresses.back().Address,
                                       other.Created - C.Random.Real(0, 200), std::nullopt, false,
                                       other.Created};
    switch (role) {
        case Twin:
            other.LastName = first.LastName;
            other.Race = first.Race;
            other.Dob = first.Dob;
            // Parents give twins names that do not sound alike.
            while (other.FirstName.front() == first.FirstName.front() ||
                   other.FirstName.back() == first.FirstName.back())
                other.FirstName = C.PersonName(other.Sex);
            while (other.MiddleName.isEmpty() || other.MiddleName.front() == first.MiddleName.front())
                other.MiddleName = C.PersonName(other.Sex);
            other.Addresses.push_back(sharedAddress);
            break;
        case Son:
            other.Sex = QStringLiteral("M");
            other.LastName = first.LastName;
            other.FirstName = first.FirstName;
            other.MiddleName = first.MiddleName;
            other.Race = first.Race;
            other.Title = QStringLiteral("JR");
            other.Dob = Midnight(*first.Dob + C.Random.Real(20, 40) * 365.25);
            if (*other.Dob > other.Created - 14 * 365.25)
                other.Dob = Midnight(other.Created - 14 * 365.25);
            if (C.Random.Chance(0.5))
                other.Addresses.push_back(sharedAddress);
            break;
        default:  // another man of a common name born the same day
            other.Sex = QStringLiteral("M");
            other.LastName = first.LastName;
            other.FirstName = first.FirstName;
            other.Dob = first.Dob;
            while (other.MiddleName.isEmpty() || other.MiddleName.front() == first.MiddleName.front())
                other.MiddleName = C.PersonName(other.Sex);
            break;
    }
    return other;
}

void TPersonSeed::EnsureRowFor(TPerson& person, const QString& field) {
    if (field == u"MNI.MNI_ADD.ECSOID" && person.Addresses.empty())
        person.Addresses.push_back(NewAddress(person.Created));
    if (field == u"MNI.MNI_AKA.ECSOID" && person.Aliases.empty())
        person.Aliases.push_back(NewAlias(person));
    if (field == u"MNI.MNI_ID.MNINo" && person.Ids.empty())
        person.Ids.push_back(
            {QStringLiteral("SID"), C.Random.Digits(8), C.Configuration.State, std::nullopt, person.Created});
    if (field == u"MNI.MNI_OCCU.ECSOID" && person.Occupations.empty())
        person.Occupations.push_back(NewOccupation(person.Created));
    if (field == u"MNI.MNI_PHONE.MNINo" && person.Phones.empty())
        person.Phones.push_back(NewPhone(3, person.Created));
    if (field == u"MNI.MNI_RELATION.MNINo" && person.Relations.empty())
        AddRelation(person);
    if (field == u"MNI.MNI_SMT.ECSOID" && person.Marks.isEmpty())
        person.Marks.append(C.Random.Pick(Marks));
    if (field == u"MNI.MNI_SNAM.ECSOID" && person.Nicknames.isEmpty())
        person.Nicknames.append(C.Random.Pick(C.Lists.Nicknames));
    if (field == u"MNI.MNIBiometrics.MNINO" && person.Fingers.empty())
        PrintTwoFingers(person);
    if (field == u"VAZ.SpecialTracking.MNINo")
        person.Tracked = true;
}

void TPersonSeed::Write(const TPerson& person, qint64 index, const TEmission& emission) {
    if (!emission.Duplicate)
        return WriteRows(person, index, QString());
    // Every referring table gets references to some duplicate, in turn.
    const QString forced = FieldInTurn(FMergeFields, emission.DuplicateOrdinal);
    TPerson completed = person;
    EnsureRowFor(completed, forced);
    WriteRows(completed, index, forced);
}

void TPersonSeed::WriteRows(const TPerson& person, qint64 index, const QString& forcedField) {
    const QString number = C.Persons.Number(index);
    const QString key = C.Persons.Key(index);

    std::vector<TSeedValue> row = {number,
                                   number,
                                   person.LastName,
                                   person.FirstName,
                                   person.MiddleName,
                                   person.Title,
                                   person.Dob,
                                   person.ApproxAge,
                                   person.Race,
                                   person.Sex,
                                   person.Height,
                                   person.Weight,
                                   person.Hair,
                                   person.Eyes,
                                   person.Ssn,
                                   person.Fbi,
                                   person.IdNo,
                                   person.IdState,
                                   person.IdType,
                                   person.Oca,
                                   person.BirthCity,
                                   person.BirthCounty,
                                   person.BirthState,
                                   person.BirthNation,
                                   person.CitizenOf,
                                   person.Created,
                                   person.Created - Midnight(person.Created),
                                   key};
    for (const TFlagChance& flag : FlagChances)
        row.emplace_back(person.Flags.contains(QLatin1String(flag.Column)));
    FMni.Insert(row);

    for (size_t i = 0; i < person.Addresses.size(); ++i) {
        const TPersonAddress& a = person.Addresses[i];
        FAddresses.Insert({number, a.Address.HouseNu, a.Address.Quad, a.Address.Street, a.Address.HouseSu,
                           a.Address.City, a.Address.State, a.Address.Zip, i + 1 == person.Addresses.size(),
                           a.Verified, a.From, a.To, a.Recorded, C.Random.UniqueKey()});
    }
    for (size_t i = 0; i < person.Phones.size(); ++i) {
        const TPersonPhone& p = person.Phones[i];
        const bool primary =
            std::none_of(person.Phones.begin() + static_cast<qsizetype>(i) + 1, person.Phones.end(),
                         [&p](const TPersonPhone& later) { return later.Type == p.Type; });
        FPhones.Insert({number, p.Type, p.Number, primary, p.From, p.To, p.From, C.Random.UniqueKey()});
    }
    for (size_t i = 0; i < person.Ids.size(); ++i) {
        const TPersonId& id = person.Ids[i];
        const QString& typeKey = C.Configuration.IdTypes.at(id.Type);
        const QString idKey = C.Random.UniqueKey();
        FIds.Insert({number, typeKey, id.Id, id.State, id.Expires, id.Created, nullptr, idKey});
        const bool current =
            std::none_of(person.Ids.begin() + static_cast<qsizetype>(i) + 1, person.Ids.end(),
                         [&id](const TPersonId& later) { return later.Type == id.Type; });
        if (current)
            FCurrentIds.Insert({number, typeKey, idKey});
    }
    for (const TPersonAlias& a : person.Aliases) {
        FAliases.Insert({number, a.LastName, a.FirstName, a.MiddleName, a.Title, a.Ssn, a.Dob, a.IdNo,
                         a.IdState, a.IdType, C.Random.UniqueKey()});
    }
    for (const QString& nickname : person.Nicknames)
        FNicknames.Insert({number, nickname, C.Random.UniqueKey()});
    for (const TPersonOccupation& o : person.Occupations) {
        FOccupations.Insert({number, o.Employer, o.Title, nullptr, C.Configuration.BusinessTypes[o.Trade],
                             o.From, o.To, C.Random.UniqueKey()});
    }
    for (const QString& mark : person.Marks) {
        FMarks.Insert({number, mark.section(u'|', 0, 0), mark.section(u'|', 1), C.Random.UniqueKey()});
    }
    for (const auto& [other, relationship] : person.Relations)
        FRelations.Insert({number, C.Persons.Number(other), relationship, C.Random.UniqueKey()});
    if (forcedField == u"MNI.MNI_RELATION.RelatedMNINo")
        FRelations.Insert({C.Persons.Number(C.Random.Below(C.Persons.Count())), number,
                           C.Random.Pick(Relationships), C.Random.UniqueKey()});
    for (const TFinger& finger : person.Fingers) {
        FBiometrics.Insert({number, FingerprintType, finger.Position, FormatMinutiae(finger.Points),
                            C.Random.Between(40, 100), finger.Captured, C.Random.UniqueKey()});
    }
    if (!person.Face.isEmpty())
        FBiometrics.Insert({number, C.Configuration.FaceType, 0, person.Face, C.Random.Between(40, 100),
                            person.Created, C.Random.UniqueKey()});
    if (person.Tracked) {
        const QString trackingKey = C.Random.UniqueKey();
        const double registered = Midnight(C.DayAfter(person.Created, 700));
        FTracking.Insert({number, C.TrackingChoice(9), C.Random.Chance(0.8) ? C.TrackingChoice(1) : QString(),
                          C.TrackingChoice(2), C.TrackingChoice(3), registered,
                          person.Addresses.empty() ? std::optional<double>() : person.Addresses.back().From,
                          C.Random.Chance(0.6), C.AnyOfficer(), nullptr, trackingKey});
        for (qint64 alert = C.Random.Below(3); alert > 0; --alert) {
            const double due = registered + 365.0 * static_cast<double>(alert);
            FTrackingAlerts.Insert({trackingKey, "ANNUAL REGISTRATION", due,
                                    due < C.Today && C.Random.Chance(0.8), C.Random.UniqueKey()});
        }
    }
    for (const qint64 vehicle : person.Vehicles) {
        FVehicleLinks.Insert(
            {C.Vehicles.Key(vehicle), key,
             C.ChoiceKey("VehiclePersonRelationshipType", C.Random.Chance(0.8) ? "OWNER" : "DRIVER"),
             C.Random.UniqueKey()});
    }
    for (const qint64 vessel : person.Vessels) {
        FVesselLinks.Insert({C.Vessels.Key(vessel), key,
                             C.ChoiceKey("VehiclePersonRelationshipType", "OWNER"), C.Random.UniqueKey()});
    }
    FReferences.Write(QStringLiteral("MNI"), {number, index, person.Created, QString()}, forcedField);
}
