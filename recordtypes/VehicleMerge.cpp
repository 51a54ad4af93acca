#include "recordtypes/VehicleMerge.h"

#include "data/QvMSAccess.h"
#include "data/SqlTokenizer.h"
#include "merge/RecordLocks.h"
#include "recordtypes/MasterIndexIntf.h"
#include "recordtypes/MasterKeys.h"

namespace {

const QString CommentXML = QStringLiteral(
    "SELECT MVINo  FROM   VAZ.MasterIndexes.Vehicle AS MergeComment WHERE  MVINo = %s FOR XML AUTO");
const QString SearchStatement = QStringLiteral("SELECT TOP 1000 * FROM MasterIndexes.Vehicle");

const QString SelectUniqueKey =
    QStringLiteral("SELECT UniqueKey FROM MasterIndexes.Vehicle WHERE MVINo = :MVINo");
const QString SelectCommercial =
    QStringLiteral("SELECT * FROM MasterIndexes.VehicleCommercial WHERE UniqueKey = :UniqueKey");
}  // namespace

const QString& TVehicleMerge::DuplicatesQuery() {
    static const QString text = QStringLiteral(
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
    return text;
}

TVehicleMerge::TVehicleMerge(TSiteEnvironment environment)
    : TPlainRecordMerge(std::move(environment),
                        {.MergeType = QStringLiteral("MVI"),
                         .ProgramName = QStringLiteral("Vehicle Merge"),
                         .SavedSearchProgramName = QStringLiteral("VehicleMerge"),
                         .Database = QStringLiteral("VAZ"),
                         .MainTable = QStringLiteral("MasterIndexes.Vehicle"),
                         .KeyField = QStringLiteral("MVINo"),
                         .CommentXML = CommentXML,
                         .SearchStatement = SearchStatement,
                         .DuplicatesSelect = DuplicatesQuery()},
                        {.FindReplace = QStringLiteral("Find/Replace MVINo"),
                         .SupportingRows = QStringLiteral("Update Foreign Keys"),
                         .MergeRecord = QStringLiteral("Merge MVI Record"),
                         .DeleteRecord = QStringLiteral("Delete old MVI Record")}) {
    InitializeStatements();
}

void TVehicleMerge::LoadCompareFields() {
    CompareFields({"RegistrationTag", "RegistrationState", "Make", "Model", "Year"});
}

void TVehicleMerge::LoadIncludeFields() {
    IncludeFields({{"MVINo", "MVI Number"},
                   {"VIN", "VIN"},
                   {"RegistrationTag", "Tag"},
                   {"RegistrationState", "State"},
                   {"Make", "Make"},
                   {"Model", "Model"},
                   {"Year", "Year"}});
}

void TVehicleMerge::LoadIgnoreFields() {
    IgnoreFields({"UniqueKey", "MVINo"});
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
    const TMasterKeys keys(MergeData().dbMerge(), SelectUniqueKey, dup, main);
    const QString vehicleKey = QStringLiteral("VehicleKey");
    // The duplicate's rows of what the main vehicle has none of move; the others stay with it.
    keys.MoveLinks(QStringLiteral("MasterIndexes.VehicleBusiness"), vehicleKey,
                   QStringLiteral("BusinessKey"));
    keys.MoveLinks(QStringLiteral("MasterIndexes.VehicleColor"), vehicleKey, QStringLiteral("BodyLocation"));
    MergeCommercialData(keys);
    keys.MoveLinks(QStringLiteral("MasterIndexes.VehicleFeature"), vehicleKey, QStringLiteral("Feature"));
    keys.MoveLinks(QStringLiteral("MasterIndexes.VehiclePerson"), vehicleKey, QStringLiteral("PersonKey"));
    for (const char* table :
         {"MasterIndexes.VehicleOdometer", "MasterIndexes.VehiclePicture", "MasterIndexes.VehicleTrailer"})
        keys.MoveAll(QLatin1String(table), vehicleKey);
}

void TVehicleMerge::MergeCommercialData(const TMasterKeys& keys) {
    const auto commercialRow = [this](const QString& key) {
        auto row = MergeData().dbMerge().CreateDataSet();
        row->SetSQLText(SelectCommercial);
        row->ParamByName(QStringLiteral("UniqueKey")).Value = key;
        row->Open();
        return row;
    };
    const auto dupRow = commercialRow(keys.Old());
    if (dupRow->IsEmpty())
        return;
    const QString commercial = QStringLiteral("MasterIndexes.VehicleCommercial");
    const auto mainRow = commercialRow(keys.New());
    if (mainRow->IsEmpty()) {
        keys.MoveAll(commercial, QStringLiteral("UniqueKey"));
        return;
    }
    // The row is locked where other workstations see it, outside the merge's transaction.
    const TRecordLocks lock(RecordLockConnection(), commercial,
                            QStringLiteral("UniqueKey = ") + QuotedStr(keys.New()));
    mainRow->SetRecordLocksMake(false);
    CopyFieldValues(*mainRow, *dupRow);
}
