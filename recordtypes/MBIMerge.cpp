#include "recordtypes/MBIMerge.h"

#include "data/SqlTokenizer.h"
#include "recordtypes/MasterKeys.h"
#include "recordtypes/MasterRecordLib.h"

namespace {

const QString CommentXML =
    QStringLiteral("SELECT Business  FROM   MBI..MBI AS MergeComment WHERE  ECSOBID = %s FOR XML AUTO");
const QString SearchStatement = QStringLiteral(
    "SELECT TOP 1000 ECSOBID, Business, HouseNu, Quad, Street, HouseSu, City, State, Zip, UniqueKey FROM MBI");
const QString DuplicatesSelectClause = QStringLiteral(
    "SELECT DISTINCT ISNULL(m1.ECSOBID, '') AS ECSOBID, ISNULL(m1.Business, '') AS Business, "
    "ISNULL(m1.HouseNu, '') AS HouseNu, ISNULL(m1.Street, '') AS Street, ISNULL(m1.Quad, '') AS Quad, "
    "ISNULL(m1.HouseSU, '') AS HouseSU, ISNULL(m1.City, '') AS City, ISNULL(m1.[State], '') AS [State], "
    "ISNULL(m1.Zip, '') AS Zip\r\n"
    "FROM MBI m1 (READUNCOMMITTED) INNER JOIN MBI m2 (READUNCOMMITTED)\r\n"
    "ON m2.UNIQUEKEY <> m1.UNIQUEKEY AND ISNULL(m1.Business, '') = ISNULL(m2.Business, '') "
    "AND ISNULL(m1.HouseNu, '') = ISNULL(m2.HouseNu, '') AND ISNULL(m1.Street, '') = ISNULL(m2.Street, '') "
    "AND ISNULL(m1.Quad, '') = ISNULL(m2.Quad, '') AND ISNULL(m1.HouseSU, '') = ISNULL(m2.HouseSU, '') "
    "AND ISNULL(m1.City, '') = ISNULL(m2.City, '') AND ISNULL(m1.[State], '') = ISNULL(m2.[State], '') "
    "AND ISNULL(m1.Zip, '') = ISNULL(m2.Zip, '')\r\n"
    "WHERE ISNULL(m1.Business, '') <> '' ");
const QString DuplicatesOrderClause = QStringLiteral(
    "ORDER BY IsNull(m1.Business, ''), IsNull(m1.HouseNu, ''), IsNull(m1.Street, ''),          "
    "IsNull(m1.Quad, ''), IsNull(m1.HouseSU, ''), IsNull(m1.City, ''),          "
    "IsNull(m1.[State], ''), IsNull(m1.Zip, ''), IsNull(m1.ECSOBID, '') DESC");
const QString AutoMergeCondition = QStringLiteral(
    " AND m1.Active = m2.Active  AND ISNULL(m1.FK_BusinessType, '') = ISNULL(m2.FK_BusinessType, '') ");
const QString StartCondition = QStringLiteral(" AND ISNULL(m1.Business, '') >= %1");

const QString SelectUniqueKey = QStringLiteral("SELECT UniqueKey FROM MBI WHERE ECSOBID = :MBINo");
// The duplicate's links that the main business lacks move to it; the others go.
const QString MoveVehicleLinks = QStringLiteral(
    "UPDATE VAZ.MasterIndexes.VehicleBusiness\r\n"
    "  SET BusinessKey = :NewKey\r\n"
    "  WHERE BusinessKey = :OldKey\r\n"
    "  AND VehicleKey NOT IN (SELECT VehicleKey\r\n"
    "    FROM VAZ.MasterIndexes.VehicleBusiness\r\n"
    "    WHERE BusinessKey = :NewKey)");
const QString DeleteVehicleLinks =
    QStringLiteral("DELETE FROM VAZ.MasterIndexes.VehicleBusiness WHERE BusinessKey = :OldKey");
const QString MoveVesselLinks = QStringLiteral(
    "UPDATE VAZ.MasterIndexes.VesselBusiness\r\n"
    "  SET BusinessKey = :NewKey\r\n"
    "  WHERE BusinessKey = :OldKey\r\n"
    "  AND VesselKey NOT IN (SELECT VesselKey\r\n"
    "    FROM VAZ.MasterIndexes.VesselBusiness\r\n"
    "    WHERE BusinessKey = :NewKey)");
const QString DeleteVesselLinks =
    QStringLiteral("DELETE FROM VAZ.MasterIndexes.VesselBusiness WHERE BusinessKey = :OldKey");

}  // namespace

TMbiMerge::TMbiMerge(TSiteEnvironment environment)
    : TPlainRecordMerge(std::move(environment), QStringLiteral("MBI"),
                        {QStringLiteral("Find/Replace MBINo"), QStringLiteral("Merge Supporting Tables"),
                         QStringLiteral("Merge MBI Record"), QStringLiteral("Delete old MBI Record")}) {
    MergeData().ProgramName = QStringLiteral("MBI Merge");
    SavedSearchProgramName = QStringLiteral("MBIMerge");
    MergeData().SetDatabaseFieldName(QStringLiteral("ECSOBID"));
    MergeData().CurrentDatabase = QStringLiteral("MBI");
    MergeData().MainTableName = QStringLiteral("MBI");
    InitializeStatements();
}

QString TMbiMerge::GetAutoMergeCondition() {
    return AutoMergeCondition;
}

QString TMbiMerge::GetStartCondition() {
    return StartCondition.arg(
        QuotedStr(MergeData().SearchDataSet().FieldByName(QStringLiteral("Business")).AsString()));
}

void TMbiMerge::InitializeStatements() {
    MergeData().CommentXML = CommentXML;
    SetProgramName(QStringLiteral("MBI"));
    FSearchStatement = SearchStatement;
    FDuplicatesSelectClause = DuplicatesSelectClause;
    FDuplicatesOrderClause = DuplicatesOrderClause;
    TPlainRecordMerge::InitializeStatements();
}

void TMbiMerge::LoadCompareFields() {
    for (const char* field : {"ECSOBID", "Business", "HouseNu", "Street", "Quad", "HouseSu", "City", "State", "Zip"})
        MergeData().Compare(QLatin1String(field));
}

void TMbiMerge::LoadIncludeFields() {
    for (const auto& [field, caption] : {std::pair{"ECSOBID", "MBI Number"},
                                         {"Business", "Business"},
                                         {"HouseNu", "Number"},
                                         {"Quad", "Dir"},
                                         {"Street", "Street"},
                                         {"HouseSu", "Suite"},
                                         {"City", "City"},
                                         {"State", "State"},
                                         {"Zip", "Zip"}})
        MergeData().Include({QLatin1String(field), QLatin1String(caption)});
}

void TMbiMerge::LoadIgnoreFields() {
    for (const char* field : {"BEGIN", "ECSOBID", "END", "UNIQUEKEY"})
        MergeData().Ignore(QLatin1String(field));
}

void TMbiMerge::ViewRecordExecute() {
    if (const QString recordNo = CurrentRecordNo(); !recordNo.isEmpty())
        MBILib().ShowRecord(LibraryFolder(), recordNo, UserName, MergeData().ProgramName);
}

void TMbiMerge::MergeSupportingRows(const QString& dup, const QString& main) {
    TQvSQLDatabase& connection = MergeData().dbMerge();
    const TMasterKeys keys = ReadMasterKeys(connection, SelectUniqueKey, dup, main);
    keys.MoveRows(connection, MoveVehicleLinks);
    keys.DeleteRows(connection, DeleteVehicleLinks);
    keys.MoveRows(connection, MoveVesselLinks);
    keys.DeleteRows(connection, DeleteVesselLinks);
}
