#include "recordtypes/SharedSettingReader.h"

#include "data/QvMSAccess.h"
#include "data/QvSQLDatabase.h"

namespace {
const QString SelectSetting = QStringLiteral(
    "Select [VariableGroup], [VariableId], [VariableValue], [UNIQUEKEY] from SharedINI where VariableGroup = "
    ":VariableGroup and VariableId = :VariableId");
}  // namespace

TSharedSettingReader SharedIniReader(TQvCustomConfigInfo& config) {
    return [&config](const QString& group, const QString& id, const QString& defaultValue) {
        TQvSQLDatabase connection;
        connection.SetQvConfigInfo(&config);
        connection.SetProgramName(QStringLiteral("CFG"));
        TQvMSQuery setting;
        setting.SetConnection(&connection);
        setting.SetRecordLocksMake(false);
        setting.SetSQLText(SelectSetting);
        setting.ParamByName(QStringLiteral("VariableGroup")).Value = group;
        setting.ParamByName(QStringLiteral("VariableId")).Value = id;
        setting.Open();
        return setting.IsEmpty() ? defaultValue : setting.FieldByName(QStringLiteral("VariableValue")).AsString();
    };
}
