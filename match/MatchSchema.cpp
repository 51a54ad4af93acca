#include "match/MatchSchema.h"

namespace {

using enum TComparison;

TMatchSchema Persons() {
    return {
        .RecordType = QStringLiteral("MNI"),
        .Caption = QStringLiteral("Names"),
        .Database = QStringLiteral("MNI"),
        .RecordStatement = QStringLiteral(
            "SELECT M.ECSOID, M.LNAME, M.FNAME, M.MNAME, M.TITLE, M.DOB, M.SEX, M.RACE, M.EYES, "
            "NULLIF(M.HEIGHT, '0''00\"') AS HEIGHT, M.SSN, M.IDNO, "
            "ISNULL(A.HOUSENU, '') + ' ' + ISNULL(A.STREET, '') AS ADDRESS, "
            "SOUNDEX(M.LNAME) AS LNAME_SOUND, SOUNDEX(M.FNAME) AS FNAME_SOUND, DATEPART(yy, M.DOB) AS "
            "BIRTH_YEAR\r\n"
            "FROM MNI M (READUNCOMMITTED) LEFT JOIN MNI_ADD A (READUNCOMMITTED) "
            "ON A.ECSOID = M.ECSOID AND A.CurrentAdd = 1"),
        .ValuesStatements = {{QStringLiteral("PHONE"),
                              QStringLiteral("SELECT MNINo, PHONE FROM MNI_PHONE (READUNCOMMITTED)")}},
        .Fields = {{QStringLiteral("last name"), QStringLiteral("LNAME"), Name, true},
                   {QStringLiteral("first name"), QStringLiteral("FNAME"), Name, true},
                   {QStringLiteral("middle name"), QStringLiteral("MNAME"), Name, true},
                   {QStringLiteral("title"), QStringLiteral("TITLE"), Exact},
                   {QStringLiteral("date of birth"), QStringLiteral("DOB"), Date},
                   {QStringLiteral("sex"), QStringLiteral("SEX"), Exact},
                   {QStringLiteral("race"), QStringLiteral("RACE"), Exact},
                   {QStringLiteral("eye colour"), QStringLiteral("EYES"), Exact},
                   {QStringLiteral("height"), QStringLiteral("HEIGHT"), Exact},
                   {QStringLiteral("social security number"), QStringLiteral("SSN"), Digits},
                   {QStringLiteral("licence number"), QStringLiteral("IDNO"), Digits},
                   {QStringLiteral("current address"), QStringLiteral("ADDRESS"), Text, true},
                   {QStringLiteral("phone"), QStringLiteral("PHONE"), Shared}},
        .Keys = {{QStringLiteral("sound of the last name and year of birth"),
                  {QStringLiteral("LNAME_SOUND"), QStringLiteral("BIRTH_YEAR")}},
                 {QStringLiteral("date of birth"), {QStringLiteral("DOB")}},
                 // Finds what the others miss: no date of birth, a year mistyped.
                 {QStringLiteral("sound of the last and first name"),
                  {QStringLiteral("LNAME_SOUND"), QStringLiteral("FNAME_SOUND")}},
                 {QStringLiteral("social security number"), {QStringLiteral("SSN")}},
                 {QStringLiteral("licence number"), {QStringLiteral("IDNO")}},
                 {QStringLiteral("phone"), {QStringLiteral("PHONE")}}},
        .Swappable = std::pair(QStringLiteral("LNAME"), QStringLiteral("FNAME")),
    };
}

TMatchSchema Businesses() {
    return {
        .RecordType = QStringLiteral("MBI"),
        .Caption = QStringLiteral("Businesses"),
        .Database = QStringLiteral("MBI"),
        .RecordStatement = QStringLiteral(
            "SELECT ECSOBID, Business, ISNULL(HouseNu, '') + ' ' + ISNULL(Street, '') AS Address, City, Zip, "
            "SOUNDEX(Business) AS BusinessSound\r\n"
            "FROM MBI (READUNCOMMITTED)"),
        .ValuesStatements = {{QStringLiteral("Phone"),
                              QStringLiteral("SELECT ECSOBID, PHONE1 FROM MBI (READUNCOMMITTED)\r\n"
                                             "UNION ALL SELECT ECSOBID, PHONE2 FROM MBI (READUNCOMMITTED)")}},
        .Fields = {{QStringLiteral("name"), QStringLiteral("Business"), Text, true},
                   {QStringLiteral("address"), QStringLiteral("Address"), Text, true},
                   {QStringLiteral("city"), QStringLiteral("City"), Exact},
                   {QStringLiteral("zip"), QStringLiteral("Zip"), Exact},
                   {QStringLiteral("phone"), QStringLiteral("Phone"), Shared}},
        .Keys = {{QStringLiteral("sound of the name and zip"),
                  {QStringLiteral("BusinessSound"), QStringLiteral("Zip")}},
                 {QStringLiteral("address"), {QStringLiteral("Address")}},
                 {QStringLiteral("phone"), {QStringLiteral("Phone")}}},
    };
}

TMatchSchema Vehicles() {
    return {
        .RecordType = QStringLiteral("MVI"),
        .Caption = QStringLiteral("Vehicles"),
        .Database = QStringLiteral("VAZ"),
        .RecordStatement =
            QStringLiteral("SELECT MVINo, VIN, RegistrationTag, RegistrationState, Make, Model, [Year], "
                           "LEFT(VIN, 8) AS VinStart, RIGHT(VIN, 9) AS VinEnd\r\n"
                           "FROM MasterIndexes.Vehicle (READUNCOMMITTED)"),
        .Fields = {{QStringLiteral("VIN"), QStringLiteral("VIN"), Digits},
                   {QStringLiteral("plate"), QStringLiteral("RegistrationTag"), Digits},
                   {QStringLiteral("plate state"), QStringLiteral("RegistrationState"), Exact},
                   {QStringLiteral("make"), QStringLiteral("Make"), Exact},
                   {QStringLiteral("model"), QStringLiteral("Model"), Exact},
                   {QStringLiteral("year"), QStringLiteral("Year"), Exact}},
        // A VIN one character off keeps one of its halves.
        .Keys = {{QStringLiteral("start of the VIN"), {QStringLiteral("VinStart")}},
                 {QStringLiteral("end of the VIN"), {QStringLiteral("VinEnd")}},
                 {QStringLiteral("plate"), {QStringLiteral("RegistrationTag")}},
                 {QStringLiteral("make, model and year"),
                  {QStringLiteral("Make"), QStringLiteral("Model"), QStringLiteral("Year")}}},
    };
}

TMatchSchema Vessels() {
    return {
        .RecordType = QStringLiteral("MHI"),
        .Caption = QStringLiteral("Vessels"),
        .Database = QStringLiteral("VAZ"),
        .RecordStatement = QStringLiteral(
            "SELECT MHINo, HIN, RegistrationNumber, USCGDocumentNumber, Make, VesselType, [Year], Name, "
            "LEFT(HIN, 6) AS HinStart, RIGHT(HIN, 6) AS HinEnd\r\n"
            "FROM MasterIndexes.Vessel (READUNCOMMITTED)"),
        .Fields = {{QStringLiteral("HIN"), QStringLiteral("HIN"), Digits},
                   {QStringLiteral("registration"), QStringLiteral("RegistrationNumber"), Digits},
                   {QStringLiteral("documentation number"), QStringLiteral("USCGDocumentNumber"), Digits},
                   {QStringLiteral("make"), QStringLiteral("Make"), Exact},
                   {QStringLiteral("type"), QStringLiteral("VesselType"), Exact},
                   {QStringLiteral("year"), QStringLiteral("Year"), Exact},
                   {QStringLiteral("name"), QStringLiteral("Name"), Text, true}},
        .Keys = {{QStringLiteral("start of the HIN"), {QStringLiteral("HinStart")}},
                 {QStringLiteral("end of the HIN"), {QStringLiteral("HinEnd")}},
                 {QStringLiteral("registration"), {QStringLiteral("RegistrationNumber")}},
                 {QStringLiteral("documentation number"), {QStringLiteral("USCGDocumentNumber")}},
                 {QStringLiteral("make and year"), {QStringLiteral("Make"), QStringLiteral("Year")}}},
    };
}

}  // namespace

const std::vector<TMatchSchema>& MatchSchemas() {
    static const std::vector<TMatchSchema> schemas = {Persons(), Businesses(), Vehicles(), Vessels()};
    return schemas;
}

std::optional<TMatchSchema> MatchSchemaOf(const QString& recordType) {
    for (const TMatchSchema& schema : MatchSchemas()) {
        if (schema.Caption.compare(recordType, Qt::CaseInsensitive) == 0 ||
            schema.RecordType.compare(recordType, Qt::CaseInsensitive) == 0)
            return schema;
    }
    return std::nullopt;
}
