#include "recordtypes/VesselMerge.h"

#include "recordtypes/MasterIndexIntf.h"
#include "recordtypes/MasterKeys.h"

namespace {

const QString CommentXML = QStringLiteral(
    "SELECT MHINo  FROM   VAZ.MasterIndexes.Vessel AS MergeComment WHERE  MHINo = %s FOR XML AUTO");
const QString SearchStatement = QStringLiteral("SELECT TOP 1000 * FROM MasterIndexes.Vessel");

const QString SelectUniqueKey =
    QStringLiteral("SELECT UniqueKey FROM MasterIndexes.Vessel WHERE MHINo = :MHINo");
}  // namespace

const QString& TVesselMerge::DuplicatesQuery() {
    static const QString text = QStringLiteral(
        "SELECT Vessel.MHINo,\r\n"
        "  Vessel.RegistrationNumber,\r\n"
        "  Vessel.RegistrationState,\r\n"
        "  Vessel.Make,\r\n"
        "  Vessel.VesselType,\r\n"
        "  Vessel.[Year]\r\n"
        "FROM (SELECT RegistrationNumber, RegistrationState, Make, VesselType, [Year]\r\n"
        "  FROM MasterIndexes.Vessel\r\n"
        "  WHERE ISNULL(RegistrationNumber, '') <> ''\r\n"
        "  AND ISNULL(RegistrationState, '') <> ''\r\n"
        "  AND ISNULL(Make, '') <> ''\r\n"
        "  AND ISNULL(VesselType, '') <> ''\r\n"
        "  AND ISNULL([Year], '') <> ''\r\n"
        "  GROUP BY RegistrationNumber, RegistrationState, Make, VesselType, [Year]\r\n"
        "  HAVING COUNT(*) > 1) Duplicates\r\n"
        "JOIN MasterIndexes.Vessel\r\n"
        "  ON Vessel.RegistrationNumber = Duplicates.RegistrationNumber\r\n"
        "  AND Vessel.RegistrationState = Duplicates.RegistrationState\r\n"
        "  AND Vessel.Make = Duplicates.Make\r\n"
        "  AND Vessel.VesselType = Duplicates.VesselType\r\n"
        "  AND Vessel.Year = Duplicates.Year\r\n"
        "ORDER BY RegistrationNumber, RegistrationState, Make, VesselType, [Year]");
    return text;
}

TVesselMerge::TVesselMerge(TSiteEnvironment environment)
    : TPlainRecordMerge(std::move(environment),
                        {.MergeType = QStringLiteral("MHI"),
                         .ProgramName = QStringLiteral("Vessel Merge"),
                         .SavedSearchProgramName = QStringLiteral("VesselMerge"),
                         .Database = QStringLiteral("VAZ"),
                         .MainTable = QStringLiteral("MasterIndexes.Vessel"),
                         .KeyField = QStringLiteral("MHINo"),
                         .CommentXML = CommentXML,
                         .SearchStatement = SearchStatement,
                         .DuplicatesSelect = DuplicatesQuery()},
                        {.FindReplace = QStringLiteral("Find/Replace MHINo"),
                         .SupportingRows = QStringLiteral("Update Foreign Keys"),
                         .MergeRecord = QStringLiteral("Merge MHI Record"),
                         .DeleteRecord = QStringLiteral("Delete old MHI Record")}) {
    InitializeStatements();
}

void TVesselMerge::LoadCompareFields() {
    CompareFields({"RegistrationNumber", "RegistrationState", "Make", "VesselType", "Year"});
}

void TVesselMerge::LoadIncludeFields() {
    IncludeFields({{"MHINo", "MHI Number"},
                   {"Name", "Name"},
                   {"HIN", "HIN"},
                   {"RegistrationNumber", "Registration Number"},
                   {"RegistrationState", "State"},
                   {"VesselType", "Type"},
                   {"Make", "Make"},
                   {"Model", "Model"},
                   {"Year", "Year"},
                   {"Color", "Color"}});
}

void TVesselMerge::LoadIgnoreFields() {
    IgnoreFields({"UniqueKey", "MHINo"});
}

void TVesselMerge::ViewRecordExecute() {
    const QString recordNo = CurrentRecordNo();
    if (recordNo.isEmpty())
        return;
    IMasterIndexes& masterIndexes = MasterIndexLib(LibraryFolder()).MasterIndexes();
    masterIndexes.SetUserName(WideText(UserName));
    masterIndexes.VesselIndex()->ShowRecord(WideText(recordNo));
}

void TVesselMerge::MergeSupportingRows(const QString& dup, const QString& main) {
    const TMasterKeys keys(MergeData().dbMerge(), SelectUniqueKey, dup, main);
    const QString vesselKey = QStringLiteral("VesselKey");
    // The duplicate's links of what the main vessel has none of move; the others stay with it.
    keys.MoveLinks(QStringLiteral("MasterIndexes.VesselBusiness"), vesselKey, QStringLiteral("BusinessKey"));
    keys.MoveLinks(QStringLiteral("MasterIndexes.VesselPerson"), vesselKey, QStringLiteral("PersonKey"));
    keys.MoveAll(QStringLiteral("MasterIndexes.VesselEngine"), vesselKey);
}
