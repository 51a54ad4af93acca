#include "recordtypes/VesselMerge.h"

#include "recordtypes/MasterIndexIntf.h"
#include "recordtypes/MasterKeys.h"

namespace {

const QString CommentXML =
    QStringLiteral("SELECT MHINo  FROM   VAZ.MasterIndexes.Vessel AS MergeComment WHERE  MHINo = %s FOR XML AUTO");
const QString SearchStatement = QStringLiteral("SELECT TOP 1000 * FROM MasterIndexes.Vessel");
const QString DuplicatesQuery = QStringLiteral(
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

const QString SelectUniqueKey = QStringLiteral("SELECT UniqueKey FROM MasterIndexes.Vessel WHERE MHINo = :MHINo");
// The duplicate's links that the main vessel lacks move to it; the others stay.
const QString MoveBusinesses = QStringLiteral(
    "UPDATE MasterIndexes.VesselBusiness\r\n"
    "  SET VesselKey = :NewKey\r\n"
    "  WHERE VesselKey = :OldKey\r\n"
    "  AND BusinessKey NOT IN (SELECT BusinessKey\r\n"
    "    FROM MasterIndexes.VesselBusiness\r\n"
    "    WHERE VesselKey = :NewKey)");
const QString MovePersons = QStringLiteral(
    "UPDATE MasterIndexes.VesselPerson\r\n"
    "  SET VesselKey = :NewKey\r\n"
    "  WHERE VesselKey = :OldKey\r\n"
    "  AND PersonKey NOT IN (SELECT PersonKey\r\n"
    "    FROM MasterIndexes.VesselPerson\r\n"
    "    WHERE VesselKey = :NewKey)");
const QString MoveEngines =
    QStringLiteral("UPDATE MasterIndexes.VesselEngine SET VesselKey = :NewKey WHERE VesselKey = :OldKey");

}  // namespace

TVesselMerge::TVesselMerge(TSiteEnvironment environment)
    : TPlainRecordMerge(std::move(environment), QStringLiteral("MHI"),
                        {QStringLiteral("Find/Replace MHINo"), QStringLiteral("Update Foreign Keys"),
                         QStringLiteral("Merge MHI Record"), QStringLiteral("Delete old MHI Record"), true}) {
    MergeData().ProgramName = QStringLiteral("Vessel Merge");
    SavedSearchProgramName = QStringLiteral("VesselMerge");
    MergeData().SetDatabaseFieldName(QStringLiteral("MHINo"));
    MergeData().CurrentDatabase = QStringLiteral("VAZ");
    MergeData().MainTableName = QStringLiteral("MasterIndexes.Vessel");
    MergeData().CommentXML = CommentXML;
    SetProgramName(QStringLiteral("VAZ"));
    FSearchStatement = SearchStatement;
    FDuplicatesSelectClause = DuplicatesQuery;
    InitializeStatements();
}

void TVesselMerge::LoadCompareFields() {
    for (const char* field : {"RegistrationNumber", "RegistrationState", "Make", "VesselType", "Year"})
        MergeData().Compare(QLatin1String(field));
}

void TVesselMerge::LoadIncludeFields() {
    for (const auto& [field, caption] : {std::pair{"MHINo", "MHI Number"},
                                         {"Name", "Name"},
                                         {"HIN", "HIN"},
                                         {"RegistrationNumber", "Registration Number"},
                                         {"RegistrationState", "State"},
                                         {"VesselType", "Type"},
                                         {"Make", "Make"},
                                         {"Model", "Model"},
                                         {"Year", "Year"},
                                         {"Color", "Color"}})
        MergeData().Include({QLatin1String(field), QLatin1String(caption)});
}

void TVesselMerge::LoadIgnoreFields() {
    for (const char* field : {"UniqueKey", "MHINo"})
        MergeData().Ignore(QLatin1String(field));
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
    TQvSQLDatabase& connection = MergeData().dbMerge();
    const TMasterKeys keys = ReadMasterKeys(connection, SelectUniqueKey, dup, main);
    keys.MoveRows(connection, MoveBusinesses);
    keys.MoveRows(connection, MovePersons);
    keys.MoveRows(connection, MoveEngines);
}
