#pragma once
// The datasets of the database layer: queries, tables and stored procedures on a
// TQvSQLDatabase. Editing or deleting a row takes a record lock that every
// workstation sees: a global temporary table in tempdb named after the row.

#include "data/DataSet.h"
#include "data/QvErrors.h"

#include <memory>

class TQvSQLDatabase;
class ISqlResult;

// A dataset whose rows come from a statement on a connection; posting and deleting
// write the update table, keyed by the row's UniqueKey.
class TQvDataSet : public TDataSet {
    Q_OBJECT

public:
    explicit TQvDataSet(QObject* parent = nullptr);
    ~TQvDataSet() override;

    QString QvVersion() const;
    TQvSQLDatabase* Connection() const { return FConnection; }
    void SetConnection(TQvSQLDatabase* connection);

    TParams& Params() { return FParams; }
    const TParams& Params() const { return FParams; }
    TParam& ParamByName(const QString& name) { return FParams.ParamByName(name); }

    // Take record locks on edit and delete (read-only lookup datasets switch them off).
    bool RecordLocksMake() const { return FRecordLocksMake; }
    virtual void SetRecordLocksMake(bool value) { FRecordLocksMake = value; }
    // The name of the lock table this dataset holds; empty when it holds none.
    const QString& LockTableName() const { return FLockTableName; }
    // Whether the current row is being edited here or cannot be locked now.
    bool IsLocked();

    // Re-read the current row from the database before editing it.
    bool RefreshBeforeEdit = true;
    // Trailing blanks of text values are cut when rows are read.
    bool TrimVarChar = true;
    // The fields that identify a row for posting and deleting, separated by ";".
    QString KeyFields = QStringLiteral("UniqueKey");

    // Reads the rows again.
    void Refresh();

protected:
    // The statement that opening runs.
    virtual QString StatementText() const = 0;
    // The table that posting and deleting write, as the statement names it; empty for read-only data.
    virtual QString UpdateTable() const = 0;

    std::vector<TColumnInfo> OpenCursor() override;
    bool FetchRow(TRow& row) override;
    void CloseCursor() override;
    void InternalEdit() override;
    void InternalPost(bool inserting, const TRow& oldRow, const TRow& newRow,
                      const std::vector<bool>& modified) override;
    void InternalCancel(bool wasEditing) override;
    void InternalDelete(const TRow& row) override;
    void InternalClose() override;

    TQvSQLDatabase& CheckedConnection() const;

private:
    void TakeLock();
    void ReleaseLock();
    EQvDBLockError LockError(const QString& lockTable) const;
    void RefreshRecord();
    // The key fields' names and, for a row, the parameters that select it.
    QString KeyCondition(const TRow& row, TParams& params);
    QString CheckedUpdateTable() const;
    void TrimTexts(TRow& row) const;

    TQvSQLDatabase* FConnection = nullptr;
    TParams FParams;
    std::unique_ptr<ISqlResult> FCursor;
    bool FRecordLocksMake = true;
    QString FLockTableName;
};

// A query of SQL text lines, with :parameters, &macros and a replaceable ORDER BY.
class TQvCustomMSQuery : public TQvDataSet {
    Q_OBJECT

public:
    using TQvDataSet::TQvDataSet;

    const QStringList& SQL() const { return FSQL; }
    // Closes the dataset; parameters follow the new text, keeping the values of names that stay.
    void SetSQL(const QStringList& lines);
    void SetSQLText(const QString& text) { SetSQL(text.split(u'\n')); }

    // &Name in the text is replaced by the macro's value when the statement runs (empty by default).
    void SetMacro(const QString& name, const QString& value);
    QString Macro(const QString& name) const;

    // The statement's own ORDER BY list, and its replacement (empty removes it); reopens an open dataset.
    QString OrderBy() const;
    void SetOrderBy(const QString& orderBy);

    // Runs a statement that returns no rows; answers the rows it changed.
    qint64 ExecSQL();

protected:
    QString StatementText() const override;
    QString UpdateTable() const override;

private:
    QStringList FSQL;
    std::vector<std::pair<QString, QString>> FMacros;
};

class TQvMSQuery : public TQvCustomMSQuery {
    Q_OBJECT

public:
    using TQvCustomMSQuery::TQvCustomMSQuery;
};

// All rows of one table, in the order of its order fields.
class TQvMSTable : public TQvDataSet {
    Q_OBJECT

public:
    using TQvDataSet::TQvDataSet;

    const QString& TableName() const { return FTableName; }
    void SetTableName(const QString& name);
    void SetOrderFields(const QString& fields);

protected:
    QString StatementText() const override;
    QString UpdateTable() const override { return FTableName; }

private:
    QString FTableName;
    QString FOrderFields;
};

// A stored procedure: its parameters are added in declaration order, with their directions;
// the procedure's return value arrives in the parameter RETURN_VALUE when there is one.
class TQvMSStoredProc : public TQvDataSet {
    Q_OBJECT

public:
    using TQvDataSet::TQvDataSet;

    void SetStoredProcName(const QString& name) { FStoredProcName = name; }
    // The call that runs the procedure: {:RETURN_VALUE = CALL name (:A, :B)}.
    QString CallText() const;
    void ExecProc();

protected:
    QString StatementText() const override { return CallText(); }
    QString UpdateTable() const override { return {}; }

private:
    QString FStoredProcName;
};

// Makes query a read-only query of sql on the connection, named name in error messages; not opened.
void PrepareReadOnlyQuery(TQvMSQuery& query, TQvSQLDatabase& connection, const QString& name,
                          const QString& sql);

// A read-only query on the connection, opened with values bound to its parameters by position.
std::unique_ptr<TQvMSQuery> OpenQuery(TQvSQLDatabase& connection, const QString& sql,
                                      const QVariantList& values = {});

// The value of the first column of the first row of a query (null when there is none),
// with values bound to the query's parameters by position.
QVariant QueryValue(TQvSQLDatabase& connection, const QString& sql, const QVariantList& values = {});

// The first column of every row of a query, as texts.
QStringList QueryColumn(TQvSQLDatabase& connection, const QString& sql, const QVariantList& values = {});
