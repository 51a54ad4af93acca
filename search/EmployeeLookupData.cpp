#include "search/EmployeeLookupData.h"

#include "data/SqlText.h"

namespace {

const QStringList EmpMastSql = {
    QStringLiteral("SELECT CallNo = RTrim(LTrim(CallNo)), [Name], PerNo, Unit, Agency"),
    QStringLiteral("FROM EmpMast.dbo.EmpMast"),
    QStringLiteral("WHERE Hide <> 1"),
    QStringLiteral("AND IsNull(IsApparatus, 0) <> 1"),
    QString(),
    QStringLiteral("&RemoveRecord"),
};
// The row that offers to remove the current choice; %1 is its name as a literal.
const QString RemoveRecordSql = QStringLiteral(
    "UNION ALL SELECT CallNo = NULL, [Name] = %1, PerNo = '<Remove>', Unit = NULL, Agency = NULL");
const QString RemovePerNo = QStringLiteral("<Remove>");

}  // namespace

TEmployeeLookupData::TEmployeeLookupData() {
    FQuery.Name = QStringLiteral("qryEmpMast");
    FQuery.SetSQL(EmpMastSql);
    FQuery.SetRecordLocksMake(false);
}

void TEmployeeLookupData::Prepare(TQvSQLDatabase& connection, const QString& removalName) {
    FQuery.SetConnection(&connection);
    FQuery.SetMacro(QStringLiteral("RemoveRecord"),
                    removalName.isEmpty() ? QString() : RemoveRecordSql.arg(QuotedUnicodeStr(removalName)));
}

bool TEmployeeLookupData::IsRemovalRow(const QString& perNo) {
    return perNo == RemovePerNo;
}
