#include "site/ConfigurationSeed.h"

#include "data/SqlDateTime.h"
#include "data/SystemFacts.h"
#include "site/MergeFieldCatalog.h"
#include "site/Passwords.h"
#include "site/SiteSchema.h"

#include <QFile>

namespace {

// The identifier type of a merged-away person number and the biometric type of fingerprints:
// fixed keys that the merge knows.
const QString WitnessIdType = QStringLiteral("0PsdwXDejCr8x{pdzljnVa");
const QString FingerprintType = QStringLiteral("1lInU7l1P6wAPaYVGpQ3pt");

const QStringList ProgramIds = {"Cfg", "EmpMast", "UserAccess", "VAZ",     "MNI",
                                "MBI", "CAD",     "OFFENSE",    "MCT_WEB", "DozizeDedozOdovov"};
const QStringList NumberKinds = {"MNI", "MBI", "MVI", "MHI", "OFF", "CAD", "WAR",
                                 "FIR", "CIT", "TRS", "TOW", "MAR", "ARR", "MFR"};

QString ConnectionString(const QString& database) {
    // Relative to the site configuration folder, so that the site can move.
    return QStringLiteral("Provider=SQLite;Data Source=../db;Initial Catalog=") + database;
}

struct TEmployeeRank {
    const char* Rank;
    const char* Title;
    int Weight;
};
constexpr TEmployeeRank Ranks[] = {{"DEPUTY", "DEPUTY SHERIFF", 60}, {"CORPORAL", "CORPORAL", 10},
                                   {"SERGEANT", "SERGEANT", 10},     {"LIEUTENANT", "LIEUTENANT", 4},
                                   {"CAPTAIN", "CAPTAIN", 2},        {"CIVILIAN", "RECORDS SPECIALIST", 10},
                                   {"DETECTIVE", "DETECTIVE", 4}};
const QStringList EmployeeColumns = {"PERNO",    "EMPID",        "SSN",         "LNAME",    "FNAME",
                                     "MNAME",    "NAME",         "TITLE",       "RANK",     "UNIT",
                                     "CALLNO",   "BADGE_NUMBER", "Office_No",   "AGENCY",   "PrimaryAgency",
                                     "DIVISION", "HIDE",         "IsApparatus", "UNIQUEKEY"};
const QStringList Units = {"PATROL", "CRIMINAL INVESTIGATIONS", "RECORDS", "WARRANTS", "MARINE", "TRAFFIC"};

}  // namespace

TConfigurationSeed::TConfigurationSeed(TSeedContext& context) : C(context) {}

void TConfigurationSeed::Write(const TSiteUsers& users) {
    FServerKey = C.Random.UniqueKey();
    WriteConnections();
    WriteMergeFields();
    WriteSharedSettings();
    WriteAgencies();
    WritePersonLookups();
    WriteVehicleLookups();
    WriteOrganisationLookups();
    WriteSpecialTrackingChoices();
    WriteBusinessTypes();
    WriteLookupDatabase();
    WriteRecordTypes();
    WriteDispatchGeography();
    WriteOtherModules();
    WriteEmployees();
    WriteUsers(users);
}

void TConfigurationSeed::WriteRows(const QString& database, const QString& table, const QStringList& columns,
                                   const std::vector<QStringList>& rows) {
    TBulkTable& target =
        C.Databases.Table(database, table, columns + QStringList{QStringLiteral("UniqueKey")});
    for (const QStringList& row : rows) {
        std::vector<TSeedValue> values(row.begin(), row.end());
        values.emplace_back(C.Random.UniqueKey());
        target.Insert(values);
    }
}

void TConfigurationSeed::WriteConnections() {
    TBulkTable& connectLib = C.Databases.Table(
        "Cfg", "ConnectLib", {"ProgramID", "ConnString", "HelpFile", "LogFile", "UseInitial", "UniqueKey"});
    for (const QString& program : ProgramIds) {
        // The configuration database's own row points back at the site file's connection.
        connectLib.Insert({program, ConnectionString(program), "../help", "../log", program == u"Cfg",
                           C.Random.UniqueKey()});
    }
    C.Databases.Table("Cfg", "CfgServer", {"ServerName", "Description", "UniqueKey"})
        .Insert({"ZCSO-RMS", "Records server of the Zudaruvu County Sheriff's Office", FServerKey});
}

void TConfigurationSeed::WriteMergeFields() {
    TBulkTable& fields =
        C.Databases.Table("Cfg", "CfgMergeFields",
                          {"DatabaseName", "TableName", "FieldName", "MergeType", "Include", "UniqueKey"});
    for (const TConfiguredMergeField& field : MergeFieldCatalog())
        fields.Insert(
            {field.Database, field.Table, field.Field, field.MergeType, field.Include, C.Random.UniqueKey()});
}

void TConfigurationSeed::WriteSharedSettings() {
    WriteRows("Cfg", "SHAREDINI", {"VariableGroup", "VariableId", "VariableValue"},
              {{"Biometrics", "PerPersonThreshold", "80"},
               {"Biometrics", "PerBiometricThreshold", "95"},
               {"JuvenileAges", "S", "18"},
               {"JuvenileAges", "V", "18"},
               {"JuvenileAges", "General", "18"},
               // Read by the login procedures: days a password lasts (0: forever) and its least length.
               {"PasswordPolicy", "ExpirationDays", "90"},
               {"PasswordPolicy", "MinimumLength", "8"}});
}

void TConfigurationSeed::WriteAgencies() {
    TBulkTable& agencies = C.Databases.Table(
        "Cfg", "CFGAGNCY",
        {"ORG_ABBREV", "ORG",      "ORG_COUNTY", "ORG_STATE",  "ORG_STATEA", "ORG_HEAD",   "ORG_TITLE",
         "ORG_ADD",    "ORG_CITY", "ORG_ZIP",    "ORG_MADD",   "ORG_MCITY",  "ORG_MSTATE", "ORG_MZIP",
         "ORG_PHONE",  "ORI",      "PRIMARY",    "Pop_Served", "NIBRS",      "ServerKey",  "UNIQUEKEY"});
    const QString sheriff = C.Random.UniqueKey();
    agencies.Insert({"ZCSO",
                     "ZUDARUVU COUNTY SHERIFF'S OFFICE",
                     "ZUDARUVU",
                     "FLORIDA",
                     "FL",
                     "ALEX MORROW",
                     "SHERIFF",
                     "100 JUSTICE WAY",
                     "ZUDARUVU",
                     "32601",
                     "PO BOX 1000",
                     "ZUDARUVU",
                     "FL",
                     "32602",
                     "(904)555-0100",
                     "FL0990000",
                     true,
                     212000,
                     true,
                     FServerKey,
                     sheriff});
    agencies.Insert({"ZPD",
                     "ZUDARUVU POLICE DEPARTMENT",
                     "ZUDARUVU",
                     "FLORIDA",
                     "FL",
                     "JORDAN AVERY",
                     "CHIEF OF POLICE",
                     "20 MARKET ST",
                     "ZUDARUVU",
                     "32601",
                     "20 MARKET ST",
                     "ZUDARUVU",
                     "FL",
                     "32601",
                     "(904)555-0200",
                     "FL0990100",
                     false,
                     48000,
                     true,
                     FServerKey,
                     C.Random.UniqueKey()});
    agencies.Insert({"ZFR",
                     "ZUDARUVU FIRE RESCUE",
                     "ZUDARUVU",
                     "FLORIDA",
                     "FL",
                     "CASEY LANGFORD",
                     "FIRE CHIEF",
                     "5 PIONEER RD",
                     "FAIRVIEW",
                     "32603",
                     "5 PIONEER RD",
                     "FAIRVIEW",
                     "FL",
                     "32603",
                     "(904)555-0300",
                     nullptr,
                     false,
                     212000,
                     false,
                     FServerKey,
                     C.Random.UniqueKey()});
    QFile logo(QStringLiteral(":/site/data/agency-logo.jpg"));
    C.Databases.Table("Cfg", "CFGLOGO", {"AGENCY", "Description", "AgencyLogo", "UNIQUEKEY"})
        .Insert({sheriff, "Sheriff's star",
                 logo.open(QIODevice::ReadOnly) ? TSeedValue::Blob(logo.readAll()) : TSeedValue(),
                 C.Random.UniqueKey()});
    WriteRows("Cfg", "AREACODE", {"AREACODE", "DESCRIPT"},
              {{C.Configuration.AreaCode, "ZUDARUVU COUNTY"},
               {"386", "NORTHEAST FLORIDA"},
               {"352", "NORTH CENTRAL FLORIDA"}});
}

void TConfigurationSeed::WritePersonLookups() {
    // Coded lookups with their FBI codes: each row of the FBI table is linked by key.
    const auto codedWithFbi = [this](const QString& table, const QString& codeColumn, const QString& fbiTable,
                                     const QString& fbiIdColumn, const QString& fbiCodeColumn,
                                     const std::vector<QStringList>& rows) {
        TBulkTable& codes =
            C.Databases.Table("Cfg", table, {codeColumn, "DESCRIPT", "FBI_KEYLINK", "UNIQUEKEY"});
        TBulkTable& fbi =
            C.Databases.Table("Cfg", fbiTable, {fbiIdColumn, fbiCodeColumn, "DESCRIPT", "UNIQUEKEY"});
        for (const QStringList& row : rows) {
            const QString link = C.Random.UniqueKey();
            codes.Insert({row[0], row[1], link, C.Random.UniqueKey()});
            fbi.Insert({link, row[2], row[1], C.Random.UniqueKey()});
        }
    };
    codedWithFbi("CFGRACE", "RACE", "CFGRACE_FBI", "RACE_ID", "FBI_RACECODE",
                 {{"W", "WHITE", "W"},
                  {"B", "BLACK", "B"},
                  {"A", "ASIAN OR PACIFIC ISLANDER", "A"},
                  {"I", "AMERICAN INDIAN OR ALASKAN NATIVE", "I"},
                  {"U", "UNKNOWN", "U"}});
    codedWithFbi("CFGGEND", "GENDER", "CFGGEND_FBI", "GEND_ID", "FBI_GENDCODE",
                 {{"M", "MALE", "M"}, {"F", "FEMALE", "F"}, {"U", "UNKNOWN", "U"}});
    codedWithFbi("CFGHAIR", "CODE", "CFGHAIR_FBI", "HAIR_ID", "FBI_HAIRCODE",
                 {{"BLK", "BLACK", "BLK"},
                  {"BRO", "BROWN", "BRO"},
                  {"BLN", "BLOND", "BLN"},
                  {"RED", "RED", "RED"},
                  {"GRY", "GRAY", "GRY"},
                  {"WHI", "WHITE", "WHI"},
                  {"SDY", "SANDY", "SDY"},
                  {"BAL", "BALD", "BAL"}});
    codedWithFbi("CFGEYES", "CODE", "CFGEYES_FBI", "EYES_ID", "FBI_EYESCODE",
                 {{"BRO", "BROWN", "BRO"},
                  {"BLU", "BLUE", "BLU"},
                  {"GRN", "GREEN", "GRN"},
                  {"HAZ", "HAZEL", "HAZ"},
                  {"BLK", "BLACK", "BLK"},
                  {"GRY", "GRAY", "GRY"}});
    std::vector<QStringList> states;
    for (const TCodeName& state : C.Lists.States)
        states.push_back({state.Code, state.Name.toUpper()});
    WriteRows("Cfg", "CFGSTATE", {"CODE", "DESCRIPT"}, states);
    WriteRows("Cfg", "CFGSTATES", {"State", "Name"}, states);
    C.Databases
        .Table("Cfg", "CFGINTEL",
               {"I_OTHER01", "I_OTHER02", "I_OTHER03", "I_OTHER04", "I_OTHER05", "I_OTHER06", "I_OTHER07",
                "I_OTHER08", "I_OTHER09", "I_OTHER10", "I_OTHER11", "I_OTHER12", "UNIQUEKEY"})
        .Insert({"Known Drug Dealer", "Escape Risk", "Domestic Violence", "Hazmat Handler", "", nullptr,
                 nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, C.Random.UniqueKey()});
}

void TConfigurationSeed::WriteVehicleLookups() {
    // The colour and style codes of the person search are those of the lookup database.
    std::vector<QStringList> colours;
    for (const TLookupChoice& choice : C.Lists.Lookup("VehicleColor").Choices)
        colours.push_back({choice.Store, choice.Display.toUpper()});
    WriteRows("Cfg", "VEHCLR", {"CODE", "DESCRIPT"}, colours);
    std::vector<QStringList> styles;
    for (const TLookupChoice& choice : C.Lists.Lookup("VehicleStyle").Choices)
        styles.push_back({choice.Store, choice.Display.toUpper()});
    WriteRows("Cfg", "VEHSTYLE", {"BODYSTYLE", "DESCRIPT"}, styles);
}

void TConfigurationSeed::WriteOrganisationLookups() {
    for (const char* division :
         {"PATROL DIVISION", "INVESTIGATIONS DIVISION", "SUPPORT SERVICES", "DETENTION"}) {
        FDivisions.append(C.Random.UniqueKey());
        C.Databases.Table("Cfg", "CFGDIVISIONS", {"DIVISION", "UNIQUEKEY"})
            .Insert({division, FDivisions.last()});
    }
    std::vector<QStringList> units;
    for (const QString& unit : Units)
        units.push_back({"ZCSO", unit.left(10), "Z1", unit});
    WriteRows("Cfg", "CFGUNIT", {"ORG_ABBREV", "ORG_UNIT", "GEO_PRIMARY_AREA", "DESCRIPT"}, units);
    std::vector<QStringList> ranks;
    for (const TEmployeeRank& rank : Ranks)
        ranks.push_back({rank.Rank, rank.Title});
    WriteRows("Cfg", "CFGRANK", {"RANK", "DESCRIPT"}, ranks);
    WriteRows("Cfg", "CFGPUNIT", {"UNITPOS", "DESCRIPT"},
              {{"DRIVER", "DRIVER"}, {"OFFICER", "OFFICER"}, {"SUPERVISOR", "SUPERVISOR"}});
    WriteRows("Cfg", "CFGPOSIT", {"POSITION", "DESCRIPT"},
              {{"ROAD PATROL", "ROAD PATROL"},
               {"SCHOOL RESOURCE", "SCHOOL RESOURCE OFFICER"},
               {"DISPATCHER", "DISPATCHER"}});
    WriteRows("Cfg", "CFGGNXTN", {"CODE", "DESCRIPT"},
              {{"JR", "JUNIOR"}, {"SR", "SENIOR"}, {"II", "THE SECOND"}, {"III", "THE THIRD"}});
    WriteRows("Cfg", "GANGCFG", {"NAME", "DESCRIPT"},
              {{"EASTSIDE CREW", "Street gang of the east side"},
               {"RIVER BOYS", "Neighbourhood gang along the river"}});
    WriteRows("Cfg", "NCICCODE", {"CODE", "DESCRIPT"},
              {{"1313", "ROBBERY"},
               {"2202", "BURGLARY - FORCED ENTRY - RESIDENCE"},
               {"2404", "THEFT OF VEHICLE"},
               {"3562", "MARIJUANA - POSSESSION"},
               {"5404", "DUI"}});
    WriteRows("Cfg", "CfgChoices", {"GroupID", "Priority", "ShortDescr", "LongDescr"},
              {{"CALLPRIORITY", "1", "P1", "EMERGENCY"},
               {"CALLPRIORITY", "2", "P2", "URGENT"},
               {"CALLPRIORITY", "3", "P3", "ROUTINE"}});
    WriteRows("Cfg", "CfgAGNCYAPP", {"Description", "Type"},
              {{"Records Management", "RMS"}, {"Computer Aided Dispatch", "CAD"}});
    WriteRows("Cfg", "CFGIBRS", {"CODE", "DESCRIPT"},
              {{"13A", "AGGRAVATED ASSAULT"},
               {"220", "BURGLARY/BREAKING AND ENTERING"},
               {"23H", "ALL OTHER LARCENY"},
               {"240", "MOTOR VEHICLE THEFT"},
               {"35A", "DRUG/NARCOTIC VIOLATIONS"}});
    WriteRows("Cfg", "CfgTerminateReason", {"Description"}, {{"Resigned"}, {"Retired"}, {"Terminated"}});
    WriteRows("Cfg", "CfgCourtTypes", {"CourtDesc", "CourtCode", "Include"},
              {{"County Court", "CTY", "1"},
               {"Circuit Court", "CIR", "1"},
               {"Juvenile Court", "JUV", "1"},
               {"Traffic Court", "TRF", "0"}});
    const QString today = QString::number(C.Today);
    WriteRows("Cfg", "CfgPropertyType", {"Description", "UCRCode", "LastModified", "ModifiedBy"},
              {{"Currency", "A", today, "00001"},
               {"Jewelry", "B", today, "00001"},
               {"Vehicle", "V", today, "00001"},
               {"Firearm", "G", today, "00001"},
               {"Electronics", "H", today, "00001"}});
}

void TConfigurationSeed::WriteSpecialTrackingChoices() {
    struct TChoice {
        int Category;
        const char* Description;
        bool Include;
    };
    const TChoice choices[] = {{1, "COMPLIANT", true},
                               {1, "NON-COMPLIANT", true},
                               {1, "ABSCONDED", true},
                               {1, "INCARCERATED", true},
                               {1, "PENDING REVIEW", false},
                               {2, "SEXUAL BATTERY", true},
                               {2, "LEWD OR LASCIVIOUS", true},
                               {2, "CHILD PORNOGRAPHY", true},
                               {2, "KIDNAPPING OF A MINOR", true},
                               {2, "OTHER QUALIFYING OFFENSE", true},
                               {3, "TIER I", true},
                               {3, "TIER II", true},
                               {3, "TIER III", true},
                               {9, "SEXUAL OFFENDER", true},
                               {9, "SEXUAL PREDATOR", true},
                               {9, "CAREER OFFENDER", true},
                               {9, "PROBATIONER", true}};
    TBulkTable& table = C.Databases.Table("Cfg", "CfgSpecialTrackingChoices",
                                          {"Category", "Description", "Include", "UniqueKey"});
    for (const TChoice& choice : choices) {
        const QString key = C.Random.UniqueKey();
        table.Insert({choice.Category, choice.Description, choice.Include, key});
        if (choice.Include)
            C.Configuration.TrackingChoices[choice.Category].append(key);
    }
}

void TConfigurationSeed::WriteBusinessTypes() {
    std::map<QString, QString> standards;
    std::map<QString, QString> types;
    TBulkTable& standardTable =
        C.Databases.Table("Cfg", "CfgBusinessTypeStandard", {"Description", "UniqueKey"});
    TBulkTable& typeTable = C.Databases.Table(
        "Cfg", "CfgBusinessType", {"Description", "FK_BUsinessTypeStandard", "Enabled", "UniqueKey"});
    for (const TTrade& trade : C.Lists.Trades) {
        QString& standard = standards[trade.StandardType];
        if (standard.isEmpty()) {
            standard = C.Random.UniqueKey();
            standardTable.Insert({trade.StandardType, standard});
        }
        QString& type = types[trade.BusinessType];
        if (type.isEmpty()) {
            type = C.Random.UniqueKey();
            typeTable.Insert({trade.BusinessType, standard, true, type});
        }
        C.Configuration.BusinessTypes.append(type);
    }
    typeTable.Insert(
        {"Adult Entertainment (retired)", standards.begin()->second, false, C.Random.UniqueKey()});
}

void TConfigurationSeed::WriteLookupDatabase() {
    const QString db = QStringLiteral("DozizeDedozOdovov");
    TBulkTable& lookups = C.Databases.Table(
        db, "CfgLookups", {"LookupName", "Description", "EntryFromLookUpOnly", "UniqueKey"});
    TBulkTable& choices =
        C.Databases.Table(db, "CfgLookupChoices",
                          {"UniqueFKey", "StoreValue", "DisplayValue", "SortOrder", "Enabled", "UniqueKey"});
    TBulkTable& details =
        C.Databases.Table(db, "CfgLookupChoiceDetails",
                          {"UniqueFKey", "StoreValue", "DisplayValue", "SortOrder", "Enabled", "UniqueKey"});
    for (const TLookup& lookup : C.Lists.Lookups) {
        const QString lookupKey = C.Random.UniqueKey();
        lookups.Insert({lookup.Name, lookup.Name, !lookup.FreeEntry, lookupKey});
        int order = 0;
        for (const TLookupChoice& choice : lookup.Choices) {
            const QString choiceKey = C.Random.UniqueKey();
            choices.Insert({lookupKey, choice.Store, choice.Display, ++order * 10, true, choiceKey});
            C.Configuration.LookupChoiceKeys[lookup.Name][choice.Store] = choiceKey;
            int detailOrder = 0;
            for (const QString& detail : choice.Details)
                details.Insert({choiceKey, detail, detail, ++detailOrder * 10, true, C.Random.UniqueKey()});
        }
    }
    TBulkTable& states =
        C.Databases.Table(db, "CfgStates", {"Abbreviation", "Name", "SortOrder", "UniqueKey"});
    int order = 0;
    for (const TCodeName& state : C.Lists.States)
        states.Insert({state.Code, state.Name, ++order, C.Random.UniqueKey()});
}

void TConfigurationSeed::WriteRecordTypes() {
    TBulkTable& idTypes =
        C.Databases.Table("MNI", "CFG_MNI_ID_TYPE", {"Description", "Code", "Enabled", "UniqueKey"});
    const std::pair<const char*, const char*> types[] = {{"DL", "Driver License"},
                                                         {"SID", "State Identification Number"},
                                                         {"DOC", "Department of Corrections Number"},
                                                         {"PASSPORT", "Passport"}};
    for (const auto& [code, description] : types) {
        C.Configuration.IdTypes[code] = C.Random.UniqueKey();
        idTypes.Insert({description, code, true, C.Configuration.IdTypes[code]});
    }
    idTypes.Insert({"Alien Registration Number", "ALIEN", false, C.Random.UniqueKey()});
    idTypes.Insert({"Merged MNI Number", "MERGE", true, WitnessIdType});
    C.Configuration.IdTypes["WITNESS"] = WitnessIdType;

    TBulkTable& biometricTypes = C.Databases.Table("MNI", "CFG_BIOMETRIC_TYPE", {"Description", "UniqueKey"});
    C.Configuration.FaceType = C.Random.UniqueKey();
    biometricTypes.Insert({"Fingerprint", FingerprintType});
    biometricTypes.Insert({"Face", C.Configuration.FaceType});
    biometricTypes.Insert({"Iris", C.Random.UniqueKey()});
}

void TConfigurationSeed::WriteDispatchGeography() {
    C.Databases
        .Table("CAD", "CfgGeoAreaNames",
               {"GEO_PRIMARY_NAME", "GEO_LAW_SUB1_NAME", "GEO_LAW_SUB2_NAME", "GEO_LAW_SUB3_NAME",
                "GEO_FIRE_SUB1_NAME", "GEO_FIRE_SUB2_NAME", "GEO_FIRE_SUB3_NAME", "GEO_EMS_SUB1_NAME",
                "GEO_EMS_SUB2_NAME", "GEO_EMS_SUB3_NAME", "UniqueKey"})
        .Insert({"ZONE", "DISTRICT", "GRID", "BEAT", "STATION", "FIRE DIST", "FIRE GRID", "EMS ZONE",
                 "EMS DIST", "EMS GRID", C.Random.UniqueKey()});
    std::vector<QStringList> zones;
    for (int zone = 1; zone <= 6; ++zone)
        zones.push_back({QStringLiteral("Z%1").arg(zone), QStringLiteral("ZONE %1").arg(zone)});
    WriteRows("CAD", "CFG_PGEO", {"GEO_PRIMARY_AREA", "DESCRIPT"}, zones);
    TBulkTable& streets = C.Databases.Table(
        "CAD", "CADGEO",
        {"STREET", "LOW_HOUSENU", "HIGH_HOUSENU", "CITY", "ZIP", "GEO_PRIMARY_AREA", "UniqueKey"});
    for (const TTown& town : C.Lists.Towns) {
        for (int i = 0; i < 5; ++i) {
            const qint64 low = C.Random.Between(1, 50) * 100;
            streets.Insert({C.StreetName(), low, low + 99, town.City, town.Zip, zones[C.Random.Below(6)][0],
                            C.Random.UniqueKey()});
        }
    }
}

void TConfigurationSeed::WriteOtherModules() {
    WriteRows("OFFENSE", "CfgSolvabilityQuestions", {"Question", "SortOrder"},
              {{"Was there a witness to the crime?", "1"},
               {"Can a suspect be named?", "2"},
               {"Can a suspect be located?", "3"},
               {"Is there significant physical evidence?", "4"}});
    WriteRows("MCT_WEB", "PAGE_GTW", {"GATEWAY", "Address"},
              {{"SMS", "sms.gateway.invalid"}, {"EMAIL", "mail.gateway.invalid"}});
    WriteRows("EmpMast", "CFG_EMPMAST_ID_TYPE", {"Description"},
              {{"Badge"}, {"State Certification"}, {"Driver License"}});
    WriteRows("EmpMast", "CfgEmpMastHistType", {"Description"},
              {{"Hired"}, {"Promoted"}, {"Transferred"}, {"Separated"}});
    WriteRows("EmpMast", "CfgEmpMastHistFields", {"FieldName", "Description"},
              {{"RANK", "Rank"}, {"UNIT", "Unit"}});
}

void TConfigurationSeed::WriteEmployees() {
    TBulkTable& employees = C.Databases.Table("EmpMast", "EmpMast", EmployeeColumns);
    const qint64 count = std::clamp<qint64>(C.Options.Persons / 2000, 30, 400);
    int totalWeight = 0;
    for (const TEmployeeRank& rank : Ranks)
        totalWeight += rank.Weight;
    for (qint64 i = 0; i < count; ++i) {
        const QString perNo = QString::number(10001 + i);
        const QString sex = C.Random.Chance(0.7) ? QStringLiteral("M") : QStringLiteral("F");
        const QString last = C.AnySurname();
        const QString first = C.PersonName(sex);
        const QString middle = C.Random.Chance(0.7) ? C.PersonName(sex).left(1) : QString();
        qint64 pick = C.Random.Below(totalWeight);
        const TEmployeeRank* rank = Ranks;
        while (pick >= rank->Weight)
            pick -= (rank++)->Weight;
        const bool sworn = QLatin1String(rank->Rank) != QLatin1String("CIVILIAN");
        const bool hidden = C.Random.Chance(0.04);
        employees.Insert(
            {perNo, QStringLiteral("E%1").arg(i + 1, 5, 10, QLatin1Char('0')), nullptr, last, first, middle,
             last + QStringLiteral(", ") + first + (middle.isEmpty() ? QString() : u' ' + middle),
             rank->Title, rank->Rank, C.Random.Pick(Units),
             sworn ? QStringLiteral("S%1").arg(100 + i) : QString(),
             sworn ? QString::number(1000 + i) : QString(), nullptr, "ZCSO", "ZCSO",
             C.Random.Pick(FDivisions), hidden, false, C.Random.UniqueKey()});
        if (sworn && !hidden)
            C.Configuration.OfficerPerNos.append(perNo);
    }
    // Fire apparatus are dispatched like employees; the lookups leave them out.
    for (int engine = 1; engine <= 3; ++engine) {
        employees.Insert({QString::number(80000 + engine), nullptr, nullptr, nullptr, nullptr, nullptr,
                          QStringLiteral("ENGINE %1").arg(engine), "APPARATUS", nullptr, "FIRE RESCUE",
                          QStringLiteral("E%1").arg(engine), nullptr, nullptr, "ZFR", "ZFR", nullptr, false,
                          true, C.Random.UniqueKey()});
    }
}

void TConfigurationSeed::WriteUsers(const TSiteUsers& users) {
    struct TUser {
        QString UserName;
        QString PerNo;
        QString LastName;
        QString FirstName;
        QString Title;
        QString Password;
        QString WindowsUser;
        QString MergeLevel;
    };
    // The Windows user is the account that created the site, so that it can log in without a password.
    const TUser siteUsers[] = {
        {AdminUserName, "00001", "MORGAN", "TAYLOR", "SYSTEM ADMINISTRATOR", users.AdminPassword, QString(),
         "FA"},
        {ClerkUserName, "00002", "BENNETT", "JAMIE", "RECORDS CLERK", users.UserPassword, QString(), "RO"},
        {WindowsUserName, "00003", "REYES", "CASEY", "RECORDS SUPERVISOR", users.UserPassword,
         OsUserName().left(30), "FA"}};
    TBulkTable& employees = C.Databases.Table("EmpMast", "EmpMast", EmployeeColumns);
    TBulkTable& logins =
        C.Databases.Table("EmpMast", "Users",
                          {"UserName", "PerNo", "WindowsUserName", "UseWindowsAuthentication",
                           "EncryptedPassword", "PwdLastChanged", "PwdChangeNow", "Disabled", "UniqueKey"});
    TBulkTable& access = C.Databases.Table("UserAccess", "AccessV4",
                                           {"PerNo", "Suite", "Module", "Section", "Level", "UNIQUEKEY"});
    for (const TUser& user : siteUsers) {
        employees.Insert({user.PerNo, nullptr, nullptr, user.LastName, user.FirstName, nullptr,
                          user.LastName + QStringLiteral(", ") + user.FirstName, user.Title, "CIVILIAN",
                          "RECORDS", nullptr, nullptr, "R-12", "ZCSO", "ZCSO", FDivisions.value(2), false,
                          false, C.Random.UniqueKey()});
        // The password is as new as the account, whatever day the seeded history ends.
        logins.Insert({user.UserName, user.PerNo, user.WindowsUser, !user.WindowsUser.isEmpty(),
                       HashPassword(user.Password), DateTimeToDayNumber(QDateTime::currentDateTime()), false,
                       false, C.Random.UniqueKey()});
        access.Insert({user.PerNo, "VAZ", "ZUDARUVU", "MERGE", user.MergeLevel, C.Random.UniqueKey()});
        access.Insert({user.PerNo, "VAZ", "ALL_APPS", "VIEWJUV", user.MergeLevel, C.Random.UniqueKey()});
        if (user.MergeLevel == u"FA")
            access.Insert({user.PerNo, "VAZ_MNI", "SpecialTrk", "View", "FA", C.Random.UniqueKey()});
    }
}

void TConfigurationSeed::WriteNextNumbers(const std::map<QString, int>& lastSequences) {
    TBulkTable& numbers = C.Databases.Table(
        "Cfg", "CfgNextNumber", {"TYPE", "AGENCY", "ServerKey", "CurrentYear", "NextNumber", "UniqueKey"});
    const int year = C.Options.Today.year();
    for (const QString& kind : NumberKinds) {
        const auto last = lastSequences.find(kind);
        numbers.Insert({kind, C.Configuration.Agency, nullptr, year,
                        (last == lastSequences.end() ? 0 : last->second) + 1, C.Random.UniqueKey()});
    }
    // The city's department numbers its own persons, on this server only.
    numbers.Insert({"MNI", "ZPD", FServerKey, year, 1, C.Random.UniqueKey()});
}
