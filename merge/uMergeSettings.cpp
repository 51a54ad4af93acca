#include "merge/uMergeSettings.h"

#include "data/QvConfigInfo.h"
#include "data/QvMSAccess.h"
#include "data/QvSQLDatabase.h"
#include "data/SqlTokenizer.h"
#include "merge/MergeErrors.h"

namespace {

const QString SelectMergeFields = QStringLiteral(
    "SELECT DatabaseName, TableName, FieldName FROM Cfg..CfgMergeFields WHERE MergeType = :MergeType AND "
    "Include = 1 ORDER BY DatabaseName, TableName, FieldName");
const QString SelectNoRows = QStringLiteral("SELECT TOP 0 * FROM ");

const QString NoDatabasesText = QStringLiteral("\t[%1 %2: no databases defined]");
const QString NoTablesText = QStringLiteral("\t[%1 %2: no tables defined for database %3]");
const QString NoFieldsText = QStringLiteral("\t[%1 %2: no fields defined for database %3, table %4]");
const QString ConnectErrorText = QStringLiteral("\t[Error connecting to module %1]");
const QString OpenErrorText = QStringLiteral("\t[Error opening table %1.%2]");
const QString FieldNotFoundText = QStringLiteral("\t[Field not found: %1.%2.%3]");
const QString InitializationErrorText =
    QStringLiteral("%1 Initialization error. Please notify your System Administrator.\r\n\r\n%2");

// Table names go into statements as they stand: anything but one (possibly qualified) name
// could change what the statement does, so it is never sent.
bool IsSqlName(const QString& text) {
    const TSqlTokens tokens = TokenizeSql(text);
    return !tokens.empty() && tokens.front().IsName() &&
           ReadSqlName(tokens, 0).End == static_cast<int>(tokens.size());
}

// Opens the table's columns without rows; false when the table is not a name or cannot be opened.
bool OpenColumns(TQvMSQuery& columns, const QString& table) {
    columns.Close();
    if (!IsSqlName(table))
        return false;
    try {
        columns.SetSQLText(SelectNoRows + table);
        columns.Open();
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

}  // namespace

TItemList& TItemList::Add(const QString& name) {
    FItems.push_back(std::make_unique<TItemList>(name));
    return *FItems.back();
}

TMergeSettings::TMergeSettings(TSiteEnvironment environment) : FEnvironment(std::move(environment)) {}

QString TMergeSettings::GetModule(int moduleIndex) const {
    const QString& name = FItems.GetItem(moduleIndex).Name;
    const qsizetype blank = name.indexOf(u' ');
    return blank < 0 ? name : name.left(blank);
}

QString TMergeSettings::GetTable(int moduleIndex, int tableIndex) const {
    return FItems.GetItem(moduleIndex).GetItem(tableIndex).Name;
}

int TMergeSettings::GetFieldCount(int moduleIndex, int tableIndex) const {
    return FItems.GetItem(moduleIndex).GetItem(tableIndex).Count();
}

QString TMergeSettings::GetField(int moduleIndex, int tableIndex, int fieldIndex) const {
    return FItems.GetItem(moduleIndex).GetItem(tableIndex).GetItem(fieldIndex).Name;
}

void TMergeSettings::DoProgress(int pos, int max, const QString& msg) {
    if (OnProgress)
        OnProgress(pos, max, msg);
}

void TMergeSettings::LoadFromTable(TQvSQLDatabase& connection, const QString& mergeType) {
    FValidated = false;
    FItems.Clear();
    FMergeConfigType = QStringLiteral("table");
    FMergeConfigName = QStringLiteral("CfgMergeFields");

    TQvMSQuery rows;
    rows.SetConnection(&connection);
    rows.SetRecordLocksMake(false);
    rows.SetSQLText(SelectMergeFields);
    rows.ParamByName(QStringLiteral("MergeType")).Value = mergeType;
    rows.Open();
    TField& database = rows.FieldByName(QStringLiteral("DatabaseName"));
    TField& table = rows.FieldByName(QStringLiteral("TableName"));
    TField& field = rows.FieldByName(QStringLiteral("FieldName"));
    TItemList* module = nullptr;
    TItemList* tableNode = nullptr;
    for (; !rows.Eof(); rows.Next()) {
        if (!module || module->Name != database.AsString()) {
            module = &FItems.Add(database.AsString());
            tableNode = nullptr;
        }
        if (!tableNode || tableNode->Name != table.AsString())
            tableNode = &module->Add(table.AsString());
        tableNode->Add(field.AsString());
    }
}

void TMergeSettings::Validate() {
    QStringList problems;
    if (ModuleCount() == 0)
        problems.append(NoDatabasesText.arg(FMergeConfigName, FMergeConfigType));

    TQvConfigInfo configInfo(FEnvironment);
    TQvSQLDatabase connection;
    connection.SetQvConfigInfo(&configInfo);
    for (int module = 0; module < ModuleCount(); ++module) {
        DoProgress(module + 1, ModuleCount(), QStringLiteral("Validating module ") + GetModule(module));
        ValidateModule(module, connection, problems);
    }

    if (!problems.isEmpty()) {
        QString lines;
        for (const QString& problem : problems)
            lines += problem + QStringLiteral("\r\n");
        throw EMergeSettingsError(InitializationErrorText.arg(ApplicationTitle, lines));
    }
    FValidated = true;
}

void TMergeSettings::ValidateModule(int moduleIndex, TQvSQLDatabase& connection, QStringList& problems) {
    const QString module = GetModule(moduleIndex);
    if (GetTableCount(moduleIndex) == 0)
        problems.append(NoTablesText.arg(FMergeConfigName, FMergeConfigType, module));
    for (int table = 0; table < GetTableCount(moduleIndex); ++table) {
        if (GetFieldCount(moduleIndex, table) == 0)
            problems.append(
                NoFieldsText.arg(FMergeConfigName, FMergeConfigType, module, GetTable(moduleIndex, table)));
    }

    connection.Disconnect();
    connection.SetProgramName(module);
    try {
        connection.Connect();
    } catch (const std::exception&) {
        problems.append(ConnectErrorText.arg(module));
        return;
    }

    TQvMSQuery columns;
    columns.SetConnection(&connection);
    columns.SetRecordLocksMake(false);
    for (int table = 0; table < GetTableCount(moduleIndex); ++table) {
        const QString tableName = GetTable(moduleIndex, table);
        if (!OpenColumns(columns, tableName)) {
            problems.append(OpenErrorText.arg(module, tableName));
            continue;
        }
        for (int field = 0; field < GetFieldCount(moduleIndex, table); ++field) {
            const QString fieldName = GetField(moduleIndex, table, field);
            if (!columns.FindField(fieldName))
                problems.append(FieldNotFoundText.arg(module, tableName, fieldName));
        }
    }
}
