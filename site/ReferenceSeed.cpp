#include "site/ReferenceSeed.h"

namespace {

const QStringList PersonRoles = {"VICTIM", "SUSPECT", "WITNESS", "OTHER", "REPORTER"};
const QStringList CallNatures = {"DISTURBANCE",   "SUSPICIOUS PERSON", "TRAFFIC STOP", "BURGLARY",
                                 "THEFT",         "DOMESTIC",          "ALARM",        "ACCIDENT",
                                 "WELFARE CHECK", "NOISE COMPLAINT"};
const QStringList Offenses = {"BURGLARY",        "LARCENY", "ASSAULT", "VANDALISM",           "FRAUD",
                              "DRUG POSSESSION", "DUI",     "ROBBERY", "MOTOR VEHICLE THEFT", "TRESPASS"};
const QStringList Violations = {"SPEEDING",         "RED LIGHT",        "NO INSURANCE", "EXPIRED TAG",
                                "CARELESS DRIVING", "NO VALID LICENSE", "SEAT BELT"};
const QStringList Dispositions = {"REPORT TAKEN", "NO REPORT", "ARREST", "GONE ON ARRIVAL", "REFERRED"};

}  // namespace

TReferenceSeed::TReferenceSeed(TSeedContext& context) : C(context) {
    TBulkTable* const contacts =
        &C.Databases.Table("MBI", "MBI_CONTACT", {"ECSOBID", "MNINo", "ContactType", "Phone", "UniqueKey"});
    TBulkTable* const occupations = &C.Databases.Table(
        "MNI", "MNI_OCCU",
        {"ECSOID", "Business", "Title", "ECSOBID", "FK_BusinessType", "From", "To", "UNIQUEKEY"});
    TBulkTable* const warrants = &C.Databases.Table(
        "VAZ", "Warrant", {"WarrantNo", "MNINo", "IssueDate", "Offense", "Status", "UniqueKey"});
    TBulkTable* const interviews = &C.Databases.Table(
        "VAZ", "FieldInterview", {"FINo", "MNINo", "InterviewDate", "Location", "OfficerPerNo", "UniqueKey"});
    TBulkTable* const citations = &C.Databases.Table(
        "VAZ", "Citation", {"CitationNo", "MNINo", "MVINo", "CitationDate", "Violation", "UniqueKey"});
    TBulkTable* const trespasses = &C.Databases.Table(
        "VAZ", "Trespass", {"TrespassNo", "MNINo", "MBINo", "IssueDate", "ExpireDate", "UniqueKey"});
    TBulkTable* const tows =
        &C.Databases.Table("VAZ", "Tow", {"TowNo", "MVINo", "TowDate", "Reason", "UniqueKey"});
    TBulkTable* const inspections = &C.Databases.Table(
        "VAZ", "MarineInspection", {"InspectionNo", "MHINo", "InspectionDate", "Result", "UniqueKey"});
    TBulkTable* const offensePersons =
        &C.Databases.Table("OFFENSE", "OffensePerson", {"ReportNo", "MNINo", "Role", "UniqueKey"});
    TBulkTable* const arrests = &C.Databases.Table(
        "OFFENSE", "OffenseArrest", {"ArrestNo", "ReportNo", "MNINo", "ArrestDate", "Charge", "UniqueKey"});
    TBulkTable* const property = &C.Databases.Table(
        "OFFENSE", "OffenseProperty",
        {"ReportNo", "OwnerMNINo", "ItemDescription", "SerialNumber", "Value", "UniqueKey"});
    TBulkTable* const offenseBusinesses =
        &C.Databases.Table("OFFENSE", "OffenseBusiness", {"ReportNo", "MBINo", "Role", "UniqueKey"});
    TBulkTable* const offenseVehicles =
        &C.Databases.Table("OFFENSE", "OffenseVehicle", {"ReportNo", "MVINo", "Role", "UniqueKey"});
    TBulkTable* const offenseVessels =
        &C.Databases.Table("OFFENSE", "OffenseVessel", {"ReportNo", "MHINo", "Role", "UniqueKey"});
    TBulkTable* const callPersons =
        &C.Databases.Table("CAD", "CallPerson", {"CallNo", "MNINo", "Role", "UniqueKey"});
    TBulkTable* const callBusinesses =
        &C.Databases.Table("CAD", "CallBusiness", {"CallNo", "MBINo", "UniqueKey"});
    TBulkTable* const callVehicles =
        &C.Databases.Table("CAD", "CallVehicle", {"CallNo", "MVINo", "UniqueKey"});
    TBulkTable* const callVessels = &C.Databases.Table("CAD", "CallVessel", {"CallNo", "MHINo", "UniqueKey"});
    TBulkTable* const premises = &C.Databases.Table(
        "CAD", "PremiseContact", {"Address", "MNINo", "ContactType", "Phone", "UniqueKey"});
    TBulkTable* const fieldReports =
        &C.Databases.Table("MCT_WEB", "MobileFieldReport",
                           {"ReportNo", "MNINo", "ReportTime", "UnitNo", "Narrative", "UniqueKey"});

    FKinds = {
        // Persons.
        {"MNI", "MBI.MBI_CONTACT.MNINo", 0.02,
         [=, this](const TMasterRef& r) {
             contacts->Insert({AnyNumber(C.Businesses), r.Number,
                               C.Random.Pick(QStringList{"OWNER", "MANAGER", "KEY HOLDER"}), C.Phone(),
                               C.Random.UniqueKey()});
         }},
        {"MNI", "VAZ.Warrant.MNINo", 0.03,
         [=, this](const TMasterRef& r) {
             const double issued = EventAfter(r.Created);
             warrants->Insert({NextNumber("WAR", issued), r.Number, issued, C.Random.Pick(Offenses),
                               issued < C.Today - 365 && C.Random.Chance(0.7) ? "SERVED" : "ACTIVE",
                               C.Random.UniqueKey()});
         }},
        {"MNI", "VAZ.FieldInterview.MNINo", 0.06,
         [=, this](const TMasterRef& r) {
             const double when = EventAfter(r.Created);
             interviews->Insert({NextNumber("FIR", when), r.Number, when, C.Address().Line(), C.AnyOfficer(),
                                 C.Random.UniqueKey()});
         }},
        {"MNI", "VAZ.Citation.MNINo", 0.10,
         [=, this](const TMasterRef& r) {
             const double when = EventAfter(r.Created);
             citations->Insert({NextNumber("CIT", when), r.Number,
                                C.Random.Chance(0.7) ? AnyNumber(C.Vehicles) : QString(), when,
                                C.Random.Pick(Violations), C.Random.UniqueKey()});
         }},
        {"MNI", "VAZ.Trespass.MNINo", 0.015,
         [=, this](const TMasterRef& r) {
             const double when = EventAfter(r.Created);
             trespasses->Insert({NextNumber("TRS", when), r.Number, AnyNumber(C.Businesses), when, when + 365,
                                 C.Random.UniqueKey()});
         }},
        {"MNI", "OFFENSE.OffensePerson.MNINo", 0.25,
         [=, this](const TMasterRef& r) {
             offensePersons->Insert(
                 {OffenseNear(r, C.Persons), r.Number, C.Random.Pick(PersonRoles), C.Random.UniqueKey()});
         }},
        {"MNI", "OFFENSE.OffenseArrest.MNINo", 0.06,
         [=, this](const TMasterRef& r) {
             const double when = EventAfter(r.Created);
             arrests->Insert({NextNumber("ARR", when), OffenseNear(r, C.Persons), r.Number, when,
                              C.Random.Pick(Offenses), C.Random.UniqueKey()});
         }},
        {"MNI", "OFFENSE.OffenseProperty.OwnerMNINo", 0.04,
         [=, this](const TMasterRef& r) {
             property->Insert({OffenseNear(r, C.Persons), r.Number,
                               C.Random.Pick(QStringList{"LAPTOP COMPUTER", "BICYCLE", "CELL PHONE",
                                                         "TELEVISION", "WALLET", "JEWELRY", "POWER TOOLS"}),
                               C.Random.Chance(0.5)
                                   ? C.Random.Characters(u"ABCDEFGHJKLMNPRSTUVWXYZ0123456789", 10)
                                   : QString(),
                               static_cast<double>(C.Random.Between(20, 3000)), C.Random.UniqueKey()});
         }},
        {"MNI", "CAD.CallPerson.MNINo", 0.30,
         [=, this](const TMasterRef& r) {
             callPersons->Insert(
                 {CallNear(r, C.Persons), r.Number, C.Random.Pick(PersonRoles), C.Random.UniqueKey()});
         }},
        {"MNI", "CAD.PremiseContact.MNINo", 0.01,
         [=, this](const TMasterRef& r) {
             premises->Insert({C.Address().Line(), r.Number,
                               C.Random.Pick(QStringList{"OWNER", "KEY HOLDER", "MANAGER"}), C.Phone(),
                               C.Random.UniqueKey()});
         }},
        {"MNI", "MCT_WEB.MobileFieldReport.MNINo", 0.04,
         [=, this](const TMasterRef& r) {
             const double when = EventAfter(r.Created);
             fieldReports->Insert({NextNumber("MFR", when), r.Number, when,
                                   QStringLiteral("UNIT%1").arg(C.Random.Between(1, 40)),
                                   "Subject contacted during patrol.", C.Random.UniqueKey()});
         }},
        // Businesses.
        {"MBI", "MNI.MNI_OCCU.ECSOBID", 0.10,
         [=, this](const TMasterRef& r) {
             const double from = EventAfter(r.Created);
             occupations->Insert(
                 {AnyNumber(C.Persons), r.Name, C.Random.Pick(C.Lists.Occupations), r.Number, nullptr, from,
                  C.Random.Chance(0.4) ? std::optional<double>(C.DayAfter(from, 2000)) : std::nullopt,
                  C.Random.UniqueKey()});
         }},
        {"MBI", "VAZ.Trespass.MBINo", 0.05,
         [=, this](const TMasterRef& r) {
             const double when = EventAfter(r.Created);
             trespasses->Insert({NextNumber("TRS", when), AnyNumber(C.Persons), r.Number, when, when + 365,
                                 C.Random.UniqueKey()});
         }},
        {"MBI", "OFFENSE.OffenseBusiness.MBINo", 0.15,
         [=, this](const TMasterRef& r) {
             offenseBusinesses->Insert(
                 {OffenseNear(r, C.Businesses), r.Number, "VICTIM", C.Random.UniqueKey()});
         }},
        {"MBI", "CAD.CallBusiness.MBINo", 0.40,
         [=, this](const TMasterRef& r) {
             callBusinesses->Insert({CallNear(r, C.Businesses), r.Number, C.Random.UniqueKey()});
         }},
        // Vehicles.
        {"MVI", "VAZ.Citation.MVINo", 0.20,
         [=, this](const TMasterRef& r) {
             const double when = EventAfter(r.Created);
             citations->Insert({NextNumber("CIT", when), AnyNumber(C.Persons), r.Number, when,
                                C.Random.Pick(Violations), C.Random.UniqueKey()});
         }},
        {"MVI", "VAZ.Tow.MVINo", 0.05,
         [=, this](const TMasterRef& r) {
             const double when = EventAfter(r.Created);
             tows->Insert({NextNumber("TOW", when), r.Number, when,
                           C.Random.Pick(QStringList{"ABANDONED", "ACCIDENT", "ARREST", "ILLEGALLY PARKED"}),
                           C.Random.UniqueKey()});
         }},
        {"MVI", "OFFENSE.OffenseVehicle.MVINo", 0.10,
         [=, this](const TMasterRef& r) {
             offenseVehicles->Insert({OffenseNear(r, C.Vehicles), r.Number,
                                      C.Random.Pick(QStringList{"STOLEN", "SUSPECT", "VICTIM", "RECOVERED"}),
                                      C.Random.UniqueKey()});
         }},
        {"MVI", "CAD.CallVehicle.MVINo", 0.20,
         [=, this](const TMasterRef& r) {
             callVehicles->Insert({CallNear(r, C.Vehicles), r.Number, C.Random.UniqueKey()});
         }},
        // Vessels.
        {"MHI", "VAZ.MarineInspection.MHINo", 0.30,
         [=, this](const TMasterRef& r) {
             const double when = EventAfter(r.Created);
             inspections->Insert({NextNumber("MAR", when), r.Number, when,
                                  C.Random.Chance(0.8) ? "PASSED" : "WARNING ISSUED", C.Random.UniqueKey()});
         }},
        {"MHI", "OFFENSE.OffenseVessel.MHINo", 0.05,
         [=, this](const TMasterRef& r) {
             offenseVessels->Insert({OffenseNear(r, C.Vessels), r.Number, "STOLEN", C.Random.UniqueKey()});
         }},
        {"MHI", "CAD.CallVessel.MHINo", 0.10,
         [=, this](const TMasterRef& r) {
             callVessels->Insert({CallNear(r, C.Vessels), r.Number, C.Random.UniqueKey()});
         }},
    };
}

void TReferenceSeed::Write(const QString& mergeType, const TMasterRef& record, const QString& forcedField) {
    for (const TKind& kind : FKinds) {
        if (kind.MergeType != mergeType)
            continue;
        const bool forced = kind.FieldId == forcedField;
        if (forced || C.Random.Chance(kind.Chance))
            kind.Write(record);
        // Some records turn up again and again.
        while (C.Random.Chance(kind.Chance / 2))
            kind.Write(record);
    }
}

QString TReferenceSeed::NextNumber(const QString& kind, double created) {
    const int year = DateOfDayNumber(created).year();
    const int sequence = ++FSequences[kind][year];
    return C.Configuration.Agency + QStringLiteral("%1").arg(year % 100, 2, 10, QLatin1Char('0')) + kind +
           QStringLiteral("%1").arg(sequence, 6, 10, QLatin1Char('0'));
}

QString TReferenceSeed::OffenseNear(const TMasterRef& record, const TRecordSeries& series) {
    const qint64 index = C.Offenses.IndexNear(record.Index, series.Count()) + C.Random.Between(0, 3);
    return C.Offenses.Number(std::min(index, C.Offenses.Count() - 1));
}

QString TReferenceSeed::CallNear(const TMasterRef& record, const TRecordSeries& series) {
    const qint64 index = C.Calls.IndexNear(record.Index, series.Count()) + C.Random.Between(0, 5);
    return C.Calls.Number(std::min(index, C.Calls.Count() - 1));
}

QString TReferenceSeed::AnyNumber(const TRecordSeries& series) {
    return series.Count() > 0 ? series.Number(C.Random.Below(series.Count())) : QString();
}

void TReferenceSeed::WriteReports() {
    TBulkTable& reports = C.Databases.Table("OFFENSE", "OffenseReport",
                                            {"ReportNo", "ReportDate", "OffenseCode", "Description",
                                             "Location", "Agency", "OfficerPerNo", "UniqueKey"});
    for (qint64 i = 0; i < C.Offenses.Count(); ++i) {
        reports.Insert({C.Offenses.Number(i), C.Offenses.Created(i),
                        QString::number(C.Random.Between(1000, 5999)), C.Random.Pick(Offenses),
                        C.Address().Line(), C.Configuration.Agency, C.AnyOfficer(), C.Offenses.Key(i)});
    }
    TBulkTable& calls = C.Databases.Table(
        "CAD", "CallForService", {"CallNo", "CallTime", "Nature", "Location", "Disposition", "UniqueKey"});
    for (qint64 i = 0; i < C.Calls.Count(); ++i) {
        calls.Insert({C.Calls.Number(i), C.Calls.Created(i), C.Random.Pick(CallNatures), C.Address().Line(),
                      C.Random.Pick(Dispositions), C.Calls.Key(i)});
    }
}

std::map<QString, int> TReferenceSeed::LastSequences() const {
    std::map<QString, int> last;
    const int year = C.Options.Today.year();
    for (const auto& [kind, years] : FSequences) {
        const auto current = years.find(year);
        if (current != years.end())
            last[kind] = current->second;
    }
    return last;
}
