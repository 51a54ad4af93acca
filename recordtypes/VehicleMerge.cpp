#include "recordtypes/VehicleMerge.h"

#include "data/QvMSAccess.h"
#include "recordtypes/MasterIndexIntf.h"
#include "recordtypes/MasterKeys.h"

namespace {

const QString CommentXML =
    QStringLiteral("SELECT MVINo  FROM   VAZ.MasterIndexes.Vehicle AS MergeComment WHERE  MVINo = %s FOR XML AUTO");
const QString SearchStatement = QStringLiteral("SELECT TOP 1000 * FROM MasterIndexes.Vehicle");
const QString DuplicatesQuery = QStringLiteral(
    "SELECT Vehicle.MVINo,\r\n"
    "  Vehicle.RegistrationTag,\r\n"
    "  Vehicle.RegistrationState,\r\n"
    "  Vehicle.Make,\r\n"
    "  Vehicle.Model,\r\n"
    "  Vehicle.[Year]\r\n"
    "FROM (SELECT RegistrationTag, RegistrationState, Make, Model, [Year]\r\n"
    "  FROM MasterIndexes.Vehicle\r\n"
    "  WHERE ISNULL(RegistrationTag, '') <> ''\r\n"
    "  AND ISNULL(RegistrationState, '') <> ''\r\n"
    "  AND ISNULL(Make, '') <> ''\r\n"
    "  AND ISNULL(Model, '') <> ''\r\n"
    "  AND ISNULL([Year], '') <> ''\r\n"
    "  GROUP BY RegistrationTag, RegistrationState, Make, Model, [Year]\r\n"
    "  HAVING COUNT(*) > 1) Duplicates\r\n"
    "JOIN MasterIndexes.Vehicle\r\n"
    "  ON Vehicle.RegistrationTag = Duplicates.RegistrationTag\r\n"
    "  AND Vehicle.RegistrationState = Duplicates.RegistrationState\r\n"
    "  AND Vehicle.Make = Duplicates.Make\r\n"
    "  AND Vehicle.Model = Duplicates.Model\r\n"
    "  AND Vehicle.Year = Duplicates.Year\r\n"
    "ORDER BY RegistrationTag, RegistrationState, Make, Model, [Year]");

const QString SelectUniqueKey = QStringLiteral("SELECT UniqueKey FROM MasterIndexes.Vehicle WHERE MVINo = :MVINo");
// Each moves the duplicate's rows that the main vehicle has no counterpart of; the others
// stay under the duplicate's key.
const QString MoveBusinesses = QStringLiteral(
    "UPDATE MasterIndexes.VehicleBusiness\r\n"
    "  SET VehicleKey = :NewKey\r\n"
    "  WHERE VehicleKey = :OldKey\r\n"
    "  AND BusinessKey NOT IN (SELECT BusinessKey\r\n"
    "    FROM MasterIndexes.VehicleBusiness\r\n"
    "    WHERE VehicleKey = :NewKey)");
const QString MoveColors = QStringLiteral(
    "UPDATE MasterIndexes.VehicleColor\r\n"
    "  SET VehicleKey = :NewKey\r\n"
    "  WHERE VehicleKey = :OldKey\r\n"
    "  AND BodyLocation NOT IN(SELECT BodyLocation\r\n"
    "    FROM MasterIndexes.VehicleColor New\r\n"
    "    WHERE New.VehicleKey = :NewKey)");
const QString MoveFeatures = QStringLiteral(
    "UPDATE MasterIndexes.VehicleFeature\r\n"
    "  SET VehicleKey = :NewKey\r\n"
    "  WHERE VehicleKey = :OldKey\r\n"
    "  AND Feature NOT IN(SELECT Feature\r\n"
    "    FROM MasterIndexes.VehicleFeature New\r\n"
    "    WHERE New.VehicleKey = :NewKey)");
const QString MovePersons = QStringLiteral(
    "UPDATE MasterIndexes.VehiclePerson\r\n"
    "  SET VehicleKey = :NewKey\r\n"
    "  WHERE VehicleKey = :OldKey\r\n"
    "  AND PersonKey NOT IN (SELECT PersonKey\r\n"
    "    FROM MasterIndexes.VehiclePerson\r\n"
    "    WHERE VehicleKey = :NewKey)");
// All rows of these move.
const QString MoveAll = QStringLiteral("UPDATE %1 SET VehicleKey = :NewKey WHERE VehicleKey = :OldKey");
const char* const MovedTables[] = {"MasterIndexes.VehicleOdometer", "MasterIndexes.VehiclePicture",
                                   "MasterIndexes.VehicleTrailer"};

const QString SelectCommercial =
    QStringLiteral("SELECT * FROM MasterIndexes.VehicleCommercial WHERE UniqueKey = :UniqueKey");
const QString MoveCommercial = QStringLiteral(
    "UPDATE MasterIndexes.VehicleCommercial\r\n"
    "  SET UniqueKey = :NewKey\r\n"
    "  WHERE UniqueKey = :OldKey");

}  // namespace

TVehicleMerge::TVehicleMerge(TSiteEnvironment environment)
    : TPlainRecordMerge(std::move(environment), QStringLiteral("MVI"),
                        {QStringLiteral("Find/Replace MVINo"), QStringLiteral("Update Foreign Keys"),
                         QStringLiteral("Merge MVI Record"), QStringLiteral("Delete old MVI Record")}) {
    MergeData().ProgramName = QStringLiteral("Vehicle Merge");
    SavedSearchProgramName = QStringLiteral("VehicleMerge");
    MergeData().SetDatabaseFieldName(QStringLiteral("MVINo"));
    MergeData().CurrentDatabase = QStringLiteral("VAZ");
    MergeData().MainTableName = QStringLiteral("MasterIndexes.Vehicle");
    MergeData().CommentXML = CommentXML;
    SetProgramName(QStringLiteral("VAZ"));
    FSearchStatement = SearchStatement;
    FDuplicatesSelectClause = DuplicatesQuery;
    InitializeStatements();
}

void TVehicleMerge::LoadCompareFields() {
    for (const char* field : {"RegistrationTag", "RegistrationState", "Make", "Model", "Year"})
        MergeData().Compare(QLatin1String(field));
}

void TVehicleMerge::LoadIncludeFields() {
    for (const auto& [field, caption] : {std::pair{"MVINo", "MVI Number"},
                                         {"VIN", "VIN"},
                                         {"RegistrationTag", "Tag"},
                                         {"RegistrationState", "State"},
                                         {"Make", "Make"},
                                         {"Model", "Model"},
                                         {"Year", "Year"}})
        MergeData().Include({QLatin1String(field), QLatin1String(caption)});
}

void TVehicleMerge::LoadIgnoreFields() {
    for (const char* field : {"UniqueKey", "MVINo"})
        MergeData().Ignore(QLatin1String(field));
}

void TVehicleMerge::ViewRecordExecute() {
    const QString recordNo = CurrentRecordNo();
    if (recordNo.isEmpty())
        return;
    IMasterIndexLib& library = MasterIndexLib(LibraryFolder());
    library.MasterIndexes().SetUserName(WideText(UserName));
    library.MasterIndexes().VehicleIndex()->ShowRecord(WideText(recordNo));
}

void TVehicleMerge::MergeSupportingRows(const QString& dup, const QString& main) {
    TQvSQLDatabase& connection = MergeData().dbMerge();
    const TMasterKeys keys = ReadMasterKeys(connection, SelectUniqueKey, dup, main);
    keys.MoveRows(connection, MoveBusinesses);
    keys.MoveRows(connection, MoveColors);
    MergeCommercialData(keys);
    keys.MoveRows(connection, MoveFeatures);
    keys.MoveRows(connection, MovePersons);
    for (const char* table : MovedTables)
        keys.MoveRows(connection, MoveAll.arg(QLatin1String(table)));
}

void TVehicleMerge::MergeCommercialData(const TMasterKeys& keys) {
    const auto commercialRow = [this](const QString& key) {
        auto row = MergeData().dbMerge().CreateDataSet();
        row->SetSQLText(SelectCommercial);
        row->ParamByName(QStringLiteral("UniqueKey")).Value = key;
        row->Open();
        return row;
    };
    const auto dupRow = commercialRow(keys.Old);
    if (dupRow->IsEmpty())
        return;
    if (const auto mainRow = commercialRow(keys.New); !mainRow->IsEmpty())
        CopyFieldValues(*mainRow, *dupRow);
    else
        keys.MoveRows(MergeData().dbMerge(), MoveCommercial);
}
