#include "data/QvMSAccess.h"

#include "data/CostMeter.h"
#include "data/QuorvaneCfg.h"
#include "data/QvSQLDatabase.h"
#include "data/SqlDateTime.h"
#include "data/SqlText.h"
#include "data/SqlTokenizer.h"
#include "data/SystemFacts.h"

#include <QLocale>

namespace {

constexpr int DatabaseNameWidth = 30;
constexpr int TableNameWidth = 100;
constexpr int UniqueKeyWidth = 22;
constexpr int ComputerNameWidth = 30;
constexpr int UserNameWidth = 30;
constexpr int ProgramNameWidth = 30;

const QString LockDeniedText = QStringLiteral("The requested lock could not be granted.");
const QString RecordChangedText = QStringLiteral("Record not found or changed by another user");

// The database and table a record lock names. Every program of the records system must
// contend for one name per row, so the table is written without brackets and without the
// dbo owner, and a table named with its database (db..table) counts in that database.
std::pair<QString, QString> LockTarget(const QString& connectionDatabase, const QString& updateTable) {
    const QStringList parts = SqlNameParts(updateTable);
    const QString table = parts.last();
    const QString schema = parts.size() >= 2 ? parts[parts.size() - 2] : QString();
    const QString database = parts.size() >= 3 && !parts[0].isEmpty() ? parts[0] : connectionDatabase;
    const bool dbo = schema.isEmpty() || schema.compare(u"dbo", Qt::CaseInsensitive) == 0;
    return {database, dbo ? table : schema + u'.' + table};
}

QString FormatLockTime(const QDateTime& time) {
    return QLocale::system().toString(time.date(), QLocale::ShortFormat) + u' ' +
           time.time().toString(QStringLiteral("hh:mm:ss"));
}

QString TrimRight(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == u' ')
        --end;
    return end == text.size() ? text : text.left(end);
}

}  // namespace

// ---- TQvDataSet ----

TQvDataSet::TQvDataSet(QObject* parent) : TDataSet(parent) {}

TQvDataSet::~TQvDataSet() {
    try {
        Close();
    } catch (const EQvError&) {
        // A failing close of a dying dataset has nobody to report to; its lock goes with its session.
    }
}

QString TQvDataSet::QvVersion() const {
    return QvComponentsVersion.toString();
}

void TQvDataSet::SetConnection(TQvSQLDatabase* connection) {
    Close();
    FConnection = connection;
}

TQvSQLDatabase& TQvDataSet::CheckedConnection() const {
    if (!FConnection)
        Fail(QStringLiteral("No connection"));
    return *FConnection;
}

std::vector<TColumnInfo> TQvDataSet::OpenCursor() {
    FCursor = CheckedConnection().Session().Execute(StatementText(), FParams);
    if (FCursor->Columns().empty()) {
        FCursor.reset();
        Fail(QStringLiteral("The statement returned no result set"));
    }
    return FCursor->Columns();
}

bool TQvDataSet::FetchRow(TRow& row) {
    const TCostScope cost(TCost::Statements);
    if (!FCursor || !FCursor->Next())
        return false;
    const int count = static_cast<int>(FCursor->Columns().size());
    row.resize(count);
    for (int i = 0; i < count; ++i)
        row[i] = FCursor->Value(i);
    TrimTexts(row);
    return true;
}

void TQvDataSet::TrimTexts(TRow& row) const {
    if (!TrimVarChar)
        return;
    for (QVariant& value : row) {
        // Most texts have no trailing blank: they are left as they are, without a copy.
        if (value.typeId() != QMetaType::QString)
            continue;
        const auto& text = *static_cast<const QString*>(value.constData());
        if (text.endsWith(u' '))
            value = TrimRight(text);
    }
}

void TQvDataSet::CloseCursor() {
    FCursor.reset();
}

void TQvDataSet::Refresh() {
    CheckActive();
    CheckBrowseMode();
    Close();
    Open();
}

// ---- record locks ----

void TQvDataSet::TakeLock() {
    FLockTableName.clear();
    TField* keyField = FindField(QStringLiteral("UniqueKey"));
    if (!FRecordLocksMake || !FConnection || !keyField)
        return;
    const TCostScope cost(TCost::Locking);
    const auto [database, table] = LockTarget(FConnection->Database(), CheckedUpdateTable());
    const QString key = keyField->AsString();
    const QString lockTable = QStringLiteral("[tempdb].[dbo].") +
                              QuotedName(QStringLiteral("##LOCK-%1.%2.%3").arg(database, table, key));
    try {
        FConnection->ExecSQL(QStringLiteral("CREATE TABLE ") + lockTable + u'(' +
                             QStringLiteral("  DatabaseName VARCHAR(%1),").arg(DatabaseNameWidth) +
                             QStringLiteral("  TableName    VARCHAR(%1),").arg(TableNameWidth) +
                             QStringLiteral("  UniqueKey    VARCHAR(%1),").arg(UniqueKeyWidth) +
                             QStringLiteral("  ComputerName VARCHAR(%1),").arg(ComputerNameWidth) +
                             QStringLiteral("  UserName     VARCHAR(%1),").arg(UserNameWidth) +
                             QStringLiteral("  ProgramName  VARCHAR(%1),").arg(ProgramNameWidth) +
                             QStringLiteral("  TimeLocked   DateTime") + u')');
    } catch (const EDatabaseError& error) {
        // The table exists: someone holds the lock. Any other failure is the database's own
        // (a full disk, a damaged or missing tempdb) and must not pass for a lock.
        if (error.NativeError() != ObjectExistsNativeError)
            throw;
        throw LockError(lockTable);
    }
    FLockTableName = lockTable;
    try {
        const QStringList values = {QuotedStr(database.left(DatabaseNameWidth)),
                                    QuotedStr(table.left(TableNameWidth)),
                                    QuotedStr(key.left(UniqueKeyWidth)),
                                    QuotedStr(ComputerName().left(ComputerNameWidth)),
                                    QuotedStr(OsUserName().left(UserNameWidth)),
                                    QuotedStr(ProgramFileName().left(ProgramNameWidth)),
                                    SqlDateTimeLiteral(QDateTime::currentDateTime())};
        FConnection->ExecSQL(QStringLiteral("INSERT INTO ") + FLockTableName +
                             QStringLiteral("  (DatabaseName, TableName, UniqueKey, ComputerName, ") +
                             QStringLiteral("UserName, ProgramName, TimeLocked) ") +
                             QStringLiteral("VALUES ") + QStringLiteral("  (") +
                             values.join(QStringLiteral(", ")) + u')');
    } catch (...) {
        ReleaseLock();
        throw;
    }
}

EQvDBLockError TQvDataSet::LockError(const QString& lockTable) const {
    try {
        TQvMSQuery holder;
        holder.SetConnection(FConnection);
        holder.SetRecordLocksMake(false);
        holder.SetSQLText(QStringLiteral("SELECT * FROM ") + lockTable);
        holder.Open();
        if (!holder.IsEmpty()) {
            const auto text = [&](const char* field) {
                return holder.FieldByName(QString::fromLatin1(field)).AsString();
            };
            const QDateTime time = holder.FieldByName(QStringLiteral("TimeLocked")).AsDateTime();
            const QString message = LockDeniedText +
                                    QStringLiteral("\r\n\r\nThe record is already being edited.") +
                                    QStringLiteral("\r\n     User Name: ") + text("UserName") +
                                    QStringLiteral("\r\n     Computer Name: ") + text("ComputerName") +
                                    QStringLiteral("\r\n     Program Name: ") + text("ProgramName") +
                                    QStringLiteral("\r\n     Time Locked: ") + FormatLockTime(time) +
                                    QStringLiteral("\r\n     Table Name: ") + text("TableName");
            return EQvDBLockError(message, text("DatabaseName"), text("TableName"), text("UniqueKey"),
                                  text("ComputerName"), text("UserName"), text("ProgramName"), time);
        }
    } catch (const EQvError&) {
        // The holder could not be read: the plain message stays.
    }
    return EQvDBLockError(LockDeniedText, {}, {}, {}, {}, {}, {}, {});
}

void TQvDataSet::ReleaseLock() {
    if (!FRecordLocksMake || !FConnection || FLockTableName.isEmpty())
        return;
    const TCostScope cost(TCost::Locking);
    const QString lockTable = FLockTableName;
    FLockTableName.clear();
    try {
        FConnection->ExecSQL(QStringLiteral("DROP TABLE ") + lockTable);
    } catch (const EQvError&) {
        // The server drops the table with the session anyway.
    }
}

bool TQvDataSet::IsLocked() {
    if (!FRecordLocksMake || !Active() || !CurrentRow())
        return false;
    if (State() == TDataSetState::Edit || State() == TDataSetState::Insert)
        return true;
    try {
        Edit();
    } catch (const EQvError&) {
        return true;
    }
    Cancel();
    return false;
}

// ---- the edit cycle ----

void TQvDataSet::InternalEdit() {
    TakeLock();
    try {
        if (RefreshBeforeEdit)
            RefreshRecord();
    } catch (...) {
        ReleaseLock();
        throw;
    }
}

QString TQvDataSet::CheckedUpdateTable() const {
    const QString table = UpdateTable();
    if (table.isEmpty())
        Fail(QStringLiteral("Cannot modify a read-only dataset"));
    return table;
}

QString TQvDataSet::KeyCondition(const TRow& row, TParams& params) {
    QStringList terms;
    for (const QString& name : KeyFields.split(u';', Qt::SkipEmptyParts)) {
        TField& field = FieldByName(name.trimmed());
        const QString param = QStringLiteral("K%1").arg(terms.size() + 1);
        params.Add(param, row[field.Index()]);
        terms.append(QuotedName(field.FieldName()) + QStringLiteral(" = :") + param);
    }
    if (terms.isEmpty())
        Fail(QStringLiteral("The dataset has no key fields"));
    return terms.join(QStringLiteral(" AND "));
}

void TQvDataSet::RefreshRecord() {
    if (!FindField(QStringLiteral("UniqueKey")) || UpdateTable().isEmpty() || !CurrentRow())
        return;
    TParams params;
    const QString condition = KeyCondition(*CurrentRow(), params);
    const auto result = CheckedConnection().Session().Execute(
        QStringLiteral("SELECT * FROM ") + UpdateTable() + QStringLiteral(" WHERE ") + condition, params);
    if (!result->Next())
        Fail(RecordChangedText);
    TRow row = *CurrentRow();
    for (int column = 0; column < static_cast<int>(result->Columns().size()); ++column) {
        if (TField* field = FindField(result->Columns()[column].Name))
            row[field->Index()] = result->Value(column);
    }
    TrimTexts(row);
    RefreshCurrentRow(row);
}

void TQvDataSet::InternalPost(bool inserting, const TRow& oldRow, const TRow& newRow,
                              const std::vector<bool>& modified) {
    const QString table = CheckedUpdateTable();
    TParams params;
    QStringList columns;
    QStringList values;
    for (int i = 0; i < FieldCount(); ++i) {
        if (!modified[i])
            continue;
        const QString param = QStringLiteral("P%1").arg(values.size() + 1);
        params.Add(param, newRow[i]);
        columns.append(QuotedName(Fields(i).FieldName()));
        values.append(u':' + param);
    }
    if (inserting) {
        const QString sql = columns.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
                                              : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                    .arg(table, columns.join(QStringLiteral(", ")),
                                                         values.join(QStringLiteral(", ")));
        CheckedConnection().Session().Execute(sql, params);
        return;
    }
    if (!columns.isEmpty()) {
        QStringList assignments;
        for (int i = 0; i < columns.size(); ++i)
            assignments.append(columns[i] + QStringLiteral(" = ") + values[i]);
        const QString condition = KeyCondition(oldRow, params);
        const auto result = CheckedConnection().Session().Execute(
            QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                .arg(table, assignments.join(QStringLiteral(", ")), condition),
            params);
        if (result->RowsAffected() == 0)
            Fail(RecordChangedText);
    }
    ReleaseLock();
}

void TQvDataSet::InternalCancel(bool wasEditing) {
    if (wasEditing)
        ReleaseLock();
}

void TQvDataSet::InternalDelete(const TRow& row) {
    const QString table = CheckedUpdateTable();
    TakeLock();
    try {
        TParams params;
        const QString condition = KeyCondition(row, params);
        const auto result = CheckedConnection().Session().Execute(
            QStringLiteral("DELETE FROM %1 WHERE %2").arg(table, condition), params);
        if (result->RowsAffected() == 0)
            Fail(RecordChangedText);
    } catch (...) {
        ReleaseLock();
        throw;
    }
    ReleaseLock();
}

void TQvDataSet::InternalClose() {
    ReleaseLock();
}

// ---- TQvCustomMSQuery ----

void TQvCustomMSQuery::SetSQL(const QStringList& lines) {
    Close();
    FSQL = lines;
    Params().SyncNames(SqlParameterNames(FSQL.join(u'\n')));
}

void TQvCustomMSQuery::SetMacro(const QString& name, const QString& value) {
    for (auto& [macroName, macroValue] : FMacros) {
        if (macroName.compare(name, Qt::CaseInsensitive) == 0) {
            macroValue = value;
            return;
        }
    }
    FMacros.emplace_back(name, value);
}

QString TQvCustomMSQuery::Macro(const QString& name) const {
    for (const auto& [macroName, macroValue] : FMacros) {
        if (macroName.compare(name, Qt::CaseInsensitive) == 0)
            return macroValue;
    }
    return {};
}

QString TQvCustomMSQuery::OrderBy() const {
    return SqlOrderBy(FSQL.join(u'\n'));
}

void TQvCustomMSQuery::SetOrderBy(const QString& orderBy) {
    const bool wasOpen = Active();
    const TParams values = Params();
    SetSQLText(WithSqlOrderBy(FSQL.join(u'\n'), orderBy));
    Params() = values;
    if (wasOpen)
        Open();
}

QString TQvCustomMSQuery::StatementText() const {
    return ExpandSqlMacros(FSQL.join(u'\n'), FMacros);
}

QString TQvCustomMSQuery::UpdateTable() const {
    return FirstFromTable(StatementText());
}

qint64 TQvCustomMSQuery::ExecSQL() {
    return CheckedConnection().Session().Execute(StatementText(), Params())->RowsAffected();
}

// ---- TQvMSTable ----

void TQvMSTable::SetTableName(const QString& name) {
    Close();
    FTableName = name;
}

void TQvMSTable::SetOrderFields(const QString& fields) {
    const bool wasOpen = Active();
    Close();
    FOrderFields = fields;
    if (wasOpen)
        Open();
}

QString TQvMSTable::StatementText() const {
    if (FTableName.isEmpty())
        Fail(QStringLiteral("No table name"));
    const QString select = QStringLiteral("SELECT * FROM ") + FTableName;
    return FOrderFields.trimmed().isEmpty() ? select : select + QStringLiteral(" ORDER BY ") + FOrderFields;
}

// ---- TQvMSStoredProc ----

QString TQvMSStoredProc::CallText() const {
    QString returnValue;
    QStringList arguments;
    for (const TParam& param : Params()) {
        if (param.Direction == TParamDirection::Result)
            returnValue = param.Name;
        else
            arguments.append(u':' + param.Name);
    }
    QString call = QStringLiteral("CALL ") + FStoredProcName;
    if (!arguments.isEmpty())
        call += QStringLiteral(" (") + arguments.join(QStringLiteral(", ")) + u')';
    return returnValue.isEmpty() ? u'{' + call + u'}' : QStringLiteral("{:%1 = %2}").arg(returnValue, call);
}

void TQvMSStoredProc::ExecProc() {
    if (FStoredProcName.isEmpty())
        Fail(QStringLiteral("No stored procedure name"));
    CheckedConnection().Session().Execute(CallText(), Params());
}

// ---- OpenQuery, QueryValue ----

void PrepareReadOnlyQuery(TQvMSQuery& query, TQvSQLDatabase& connection, const QString& name,
                          const QString& sql) {
    query.Name = name;
    query.SetConnection(&connection);
    query.SetRecordLocksMake(false);
    query.SetSQLText(sql);
}

std::unique_ptr<TQvMSQuery> OpenQuery(TQvSQLDatabase& connection, const QString& sql,
                                      const QVariantList& values) {
    auto query = std::make_unique<TQvMSQuery>();
    PrepareReadOnlyQuery(*query, connection, {}, sql);
    for (int i = 0; i < std::min(static_cast<int>(values.size()), query->Params().Count()); ++i)
        query->Params()[i].Value = values[i];
    query->Open();
    return query;
}

QVariant QueryValue(TQvSQLDatabase& connection, const QString& sql, const QVariantList& values) {
    const auto query = OpenQuery(connection, sql, values);
    if (query->FieldCount() == 0 || query->IsEmpty())
        return {};
    return query->Fields(0).Value();
}

QStringList QueryColumn(TQvSQLDatabase& connection, const QString& sql, const QVariantList& values) {
    QStringList column;
    const auto query = OpenQuery(connection, sql, values);
    for (query->First(); !query->Eof(); query->Next())
        column.append(query->Fields(0).AsString());
    return column;
}
