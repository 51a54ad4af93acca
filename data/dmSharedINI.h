#pragma once
// The shared settings of the records system: values of the table SHAREDINI, addressed by
// a group and a name like the sections and keys of an INI file that every workstation
// shares. All values are stored as text. The reads of this module never fail: an error
// is shown and the answer is a safe default.

#include "data/QvConfigInfo.h"
#include "data/QvSQLDatabase.h"

#include <exception>

class IMessageUI;

class TdtmSharedINI {
public:
    // Reads the site file found from the environment (fails with EIniFileError when there is none).
    explicit TdtmSharedINI(IMessageUI& ui, TSiteEnvironment environment = TSiteEnvironment::System());

    // The stored text, or defaultValue when there is no row; empty after an error.
    QString GetStringValue(const QString& group, const QString& id, const QString& defaultValue);
    // "1"/"TRUE" and "0"/"FALSE" in any case; anything else (no row too) gives defaultValue.
    bool GetBooleanValue(const QString& group, const QString& id, bool defaultValue);
    // The stored integer; defaultValue when there is none or the text is not an integer.
    int GetIntegerValue(const QString& group, const QString& id, int defaultValue);
    // True also after an error, so that a following write tries the update.
    bool CheckIfExist(const QString& group, const QString& id);

    // Updates the row or inserts it; an error is shown, not passed on.
    void WriteVariableValue(const QString& group, const QString& id, const QString& value);
    void WriteStringValue(const QString& group, const QString& id, const QString& value) {
        WriteVariableValue(group, id, value);
    }
    void WriteIntegerValue(const QString& group, const QString& id, int value);
    // Writes "TRUE" or "FALSE".
    void WriteBooleanValue(const QString& group, const QString& id, bool value);
    // Writes the integer (so 1 and 0 give "1" and "0").
    void WriteBooleanValue(const QString& group, const QString& id, int value);

    TQvConfigInfo& QvConfigInfo() { return FConfigInfo; }
    TQvSQLDatabase& dbCFG() { return FdbCFG; }

private:
    IMessageUI& FUi;
    TQvConfigInfo FConfigInfo;
    TQvSQLDatabase FdbCFG;
};

// What both data modules share about writing a setting: the update when the row exists,
// else the insert with a unique key made by the server.
void WriteSharedIniRow(TQvSQLDatabase& connection, bool exists, const QString& group, const QString& id,
                       const QString& value);
// Shows an error of a shared-settings operation: its message, " / Procedure : " and the
// operation's name, in an error message box.
void ShowSharedIniError(IMessageUI& ui, const std::exception& error, const QString& procedure);
