#include "data/dmSharedINI.h"

#include "data/LoginUI.h"
#include "data/QvErrors.h"
#include "data/QvMSAccess.h"

namespace {

const QString ReadSql = QStringLiteral(
    "Select [VariableGroup], [VariableId], [VariableValue], [UNIQUEKEY] from SharedINI where VariableGroup = "
    ":VariableGroup and VariableId = :VariableId");
const QString CountSql = QStringLiteral(
    "Select Count(VariableId) as VariableCount \n"
    "from SharedINI \n"
    "where VariableGroup = :VariableGroup and VariableId = :VariableId");
const QString UpdateSql = QStringLiteral(
    "UPDATE SharedIni SET VariableGroup = :VariableGroup, VariableId = :VariableId, VariableValue = "
    ":VariableValue\n"
    "WHERE\n"
    " VariableGroup = :VariableGroup \n"
    "AND VariableId = :VariableId");
const QString InsertSql = QStringLiteral(
    "INSERT INTO SharedIni (VariableGroup, VariableId, VariableValue,UniqueKey)\n"
    "VALUES \n"
    " (:VariableGroup, :VariableId, :VariableValue, qvadmin.dbo.fnqv_GetUniqueID(NEWID()))");

QString Procedure(const char* name) {
    return QStringLiteral("TdtmSharedINI.") + QLatin1String(name);
}

}  // namespace

void WriteSharedIniRow(TQvSQLDatabase& connection, bool exists, const QString& group, const QString& id,
                       const QString& value) {
    connection.ExecSQL(exists ? UpdateSql : InsertSql, {group, id, value});
}

void ShowSharedIniError(IMessageUI& ui, const std::exception& error, const QString& procedure) {
    ui.ShowMessage(TMessageKind::Error, ErrorMessage(error) + QStringLiteral(" / Procedure : ") + procedure);
}

TdtmSharedINI::TdtmSharedINI(IMessageUI& ui, TSiteEnvironment environment)
    : FUi(ui), FConfigInfo(std::move(environment)) {
    FdbCFG.SetQvConfigInfo(&FConfigInfo);
    FdbCFG.SetProgramName(QStringLiteral("CFG"));
}

QString TdtmSharedINI::GetStringValue(const QString& group, const QString& id, const QString& defaultValue) {
    try {
        const auto row = OpenQuery(FdbCFG, ReadSql, {group, id});
        return row->IsEmpty() ? defaultValue : row->FieldByName(QStringLiteral("VariableValue")).AsString();
    } catch (const std::exception& error) {
        ShowSharedIniError(FUi, error, Procedure("GetStringValue"));
        return {};
    }
}

bool TdtmSharedINI::GetBooleanValue(const QString& group, const QString& id, bool defaultValue) {
    const QString text = GetStringValue(group, id, {}).trimmed();
    if (text == u"0" || text.compare(u"FALSE", Qt::CaseInsensitive) == 0)
        return false;
    if (text == u"1" || text.compare(u"TRUE", Qt::CaseInsensitive) == 0)
        return true;
    return defaultValue;
}

int TdtmSharedINI::GetIntegerValue(const QString& group, const QString& id, int defaultValue) {
    bool ok = false;
    const int value = GetStringValue(group, id, {}).trimmed().toInt(&ok);
    return ok ? value : defaultValue;
}

bool TdtmSharedINI::CheckIfExist(const QString& group, const QString& id) {
    try {
        return QueryValue(FdbCFG, CountSql, {group, id}).toInt() > 0;
    } catch (const std::exception& error) {
        ShowSharedIniError(FUi, error, Procedure("CheckIfExist"));
        return true;
    }
}

void TdtmSharedINI::WriteVariableValue(const QString& group, const QString& id, const QString& value) {
    try {
        WriteSharedIniRow(FdbCFG, CheckIfExist(group, id), group, id, value);
    } catch (const std::exception& error) {
        ShowSharedIniError(FUi, error, Procedure("WriteVariableValue"));
    }
}

void TdtmSharedINI::WriteIntegerValue(const QString& group, const QString& id, int value) {
    WriteVariableValue(group, id, QString::number(value));
}

void TdtmSharedINI::WriteBooleanValue(const QString& group, const QString& id, bool value) {
    WriteVariableValue(group, id, value ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
}

void TdtmSharedINI::WriteBooleanValue(const QString& group, const QString& id, int value) {
    WriteVariableValue(group, id, QString::number(value));
}
