#include "recordtypes/MBIMerge.h"

#include "data/SqlTokenizer.h"
#include "recordtypes/MasterKeys.h"
#include "recordtypes/MasterRecordLib.h"

namespace {

const QString CommentXML =
    QStringLiteral("SELECT Business  FROM   MBI..MBI AS MergeComment WHERE  ECSOBID = %s FOR XML AUTO");
const QString SearchStatement = QStringLiteral(
    "SELECT TOP 1000 ECSOBID, Business, HouseNu, Quad, Street, HouseSu, City, State, Zip, "
    "UniqueKey FROM MBI");
const QString StartCondition = QStringLiteral(" AND ISNULL(m1.Business, '') >= %1");

const QString SelectUniqueKey = QStringLiteral("SELECT UniqueKey FROM MBI WHERE ECSOBID = :MBINo");
}  // namespace

const QString& TMbiMerge::DuplicatesSelect() {
    static const QString text = QStringLiteral(
        "SELECT DISTINCT ISNULL(m1.ECSOBID, '') AS ECSOBID, ISNULL(m1.Business, '') AS "
        "Business, ISNULL(m1.HouseNu, '') AS HouseNu, ISNULL(m1.Street, '') AS Street, "
        "ISNULL(m1.Quad, '') AS Quad, ISNULL(m1.HouseSU, '') AS HouseSU, ISNULL(m1.City, '') "
        "AS City, ISNULL(m1.[State], '') AS [State], ISNULL(m1.Zip, '') AS Zip\r\n"
        "FROM MBI m1 (READUNCOMMITTED) INNER JOIN MBI m2 (READUNCOMMITTED)\r\n"
        "ON m2.UNIQUEKEY <> m1.UNIQUEKEY AND ISNULL(m1.Business, '') = ISNULL(m2.Business, "
        "'') AND ISNULL(m1.HouseNu, '') = ISNULL(m2.HouseNu, '') AND ISNULL(m1.Street, '') = "
        "ISNULL(m2.Street, '') AND ISNULL(m1.Quad, '') = ISNULL(m2.Quad, '') AND "
        "ISNULL(m1.HouseSU, '') = ISNULL(m2.HouseSU, '') AND ISNULL(m1.City, '') = "
        "ISNULL(m2.City, '') AND ISNULL(m1.[State], '') = ISNULL(m2.[State], '') AND "
        "ISNULL(m1.Zip, '') = ISNULL(m2.Zip, '')\r\n"
        "WHERE ISNULL(m1.Business, '') <> '' ");
    return text;
}

const QString& TMbiMerge::DuplicatesOrder() {
    static const QString text = QStringLiteral(
        "ORDER BY IsNull(m1.Business, ''), IsNull(m1.HouseNu, ''), IsNull(m1.Street, ''),    "
        "      IsNull(m1.Quad, ''), IsNull(m1.HouseSU, ''), IsNull(m1.City, ''),          "
        "IsNull(m1.[State], ''), IsNull(m1.Zip, ''), IsNull(m1.ECSOBID, '') DESC");
    return text;
}

const QString& TMbiMerge::AutoMergeConditionText() {
    static const QString text = QStringLiteral(
        " AND m1.Active = m2.Active  AND ISNULL(m1.FK_BusinessType, '') = "
        "ISNULL(m2.FK_BusinessType, '') ");
    return text;
}

TMbiMerge::TMbiMerge(TSiteEnvironment environment)
    : TPlainRecordMerge(std::move(environment),
                        {.MergeType = QStringLiteral("MBI"),
                         .ProgramName = QStringLiteral("MBI Merge"),
                         .SavedSearchProgramName = QStringLiteral("MBIMerge"),
                         .Database = QStringLiteral("MBI"),
                         .MainTable = QStringLiteral("MBI"),
                         .KeyField = QStringLiteral("ECSOBID"),
                         .CommentXML = CommentXML,
                         .SearchStatement = SearchStatement,
                         .DuplicatesSelect = DuplicatesSelect(),
                         .DuplicatesOrder = DuplicatesOrder()},
                        {.FindReplace = QStringLiteral("Find/Replace MBINo"),
                         .SupportingRows = QStringLiteral("Merge Supporting Tables"),
                         .MergeRecord = QStringLiteral("Merge MBI Record"),
                         .DeleteRecord = QStringLiteral("Delete old MBI Record")}) {
    InitializeStatements();
}

QString TMbiMerge::GetAutoMergeCondition() {
    return AutoMergeConditionText();
}

QString TMbiMerge::GetStartCondition() {
    return StartCondition.arg(
        QuotedStr(MergeData().SearchDataSet().FieldByName(QStringLiteral("Business")).AsString()));
}

void TMbiMerge::LoadCompareFields() {
    CompareFields({"ECSOBID", "Business", "HouseNu", "Street", "Quad", "HouseSu", "City", "State", "Zip"});
}

void TMbiMerge::LoadIncludeFields() {
    IncludeFields({{"ECSOBID", "MBI Number"},
                   {"Business", "Business"},
                   {"HouseNu", "Number"},
                   {"Quad", "Dir"},
                   {"Street", "Street"},
                   {"HouseSu", "Suite"},
                   {"City", "City"},
                   {"State", "State"},
                   {"Zip", "Zip"}});
}

void TMbiMerge::LoadIgnoreFields() {
    IgnoreFields({"BEGIN", "ECSOBID", "END", "UNIQUEKEY"});
}

void TMbiMerge::ViewRecordExecute() {
    if (const QString recordNo = CurrentRecordNo(); !recordNo.isEmpty())
        MBILib().ShowRecord(LibraryFolder(), recordNo, UserName, MergeData().ProgramName);
}

void TMbiMerge::MergeSupportingRows(const QString& dup, const QString& main) {
    TMasterKeys(MergeData().dbMerge(), SelectUniqueKey, dup, main)
        .MergeVehicleAndVesselLinks(QStringLiteral("Business"));
}
