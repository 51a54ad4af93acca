#include "recordtypes/SharedSettingReader.h"

#include "data/QvSQLDatabase.h"
#include "recordtypes/ReadOnlyQuery.h"

namespace {
const QString SelectSetting = QStringLiteral(
    "Select [VariableGroup], [VariableId], [VariableValue], [UNIQUEKEY] from SharedINI where "
    "VariableGroup = :VariableGroup and VariableId = :VariableId");
}  // namespace

TSharedSettingReader SharedIniReader(TQvCustomConfigInfo& config) {
    return [&config](const QString& group, const QString& id, const QString& defaultValue) {
        TQvSQLDatabase connection;
        connection.SetQvConfigInfo(&config);
        connection.SetProgramName(QStringLiteral("CFG"));
        const auto setting = OpenReadOnly(connection, SelectSetting, {group, id});
        return setting->IsEmpty() ? defaultValue
                                  : setting->FieldByName(QStringLiteral("VariableValue")).AsString();
    };
}
