#pragma once
// One live connection to one database, on either backend. Statements are T-SQL
// with :Name parameters; the embedded backend translates them, the SQL Server
// backend sends them as they are.

#include "data/SqlTypes.h"

#include <functional>
#include <memory>
#include <vector>

// The rows of one executed statement, read forward once.
class ISqlResult {
public:
    virtual ~ISqlResult() = default;
    // Empty for a statement that returns no rows.
    virtual const std::vector<TColumnInfo>& Columns() const = 0;
    // Moves to the next row; false after the last one.
    virtual bool Next() = 0;
    virtual QVariant Value(int column) const = 0;
    // Rows changed by an INSERT, UPDATE or DELETE; -1 when unknown.
    virtual qint64 RowsAffected() const = 0;
};

// Rows already read into memory, served forward once.
class TBufferedResult : public ISqlResult {
public:
    const std::vector<TColumnInfo>& Columns() const override { return FColumns; }
    bool Next() override;
    QVariant Value(int column) const override { return FRows.at(FRow).at(column); }
    qint64 RowsAffected() const override { return FRowsAffected; }

protected:
    std::vector<TColumnInfo> FColumns;
    std::vector<std::vector<QVariant>> FRows;
    qint64 FRowsAffected = -1;

private:
    size_t FRow = size_t(-1);
};

class TSqlSession {
public:
    virtual ~TSqlSession() = default;
    TSqlSession(const TSqlSession&) = delete;
    TSqlSession& operator=(const TSqlSession&) = delete;

    // Runs a statement or a batch of statements separated by ";" (the rows of the last one
    // that returns rows come back). Every :Name of the text must be in params; output
    // parameters of procedure calls are written back into params.
    std::unique_ptr<ISqlResult> Execute(const QString& sql, TParams& params);
    std::unique_ptr<ISqlResult> Execute(const QString& sql);

    virtual QString CurrentDatabase() const = 0;
    virtual void StartTransaction() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    virtual bool InTransaction() const = 0;
    // stop is asked now and then while a statement computes; when it answers true the statement
    // stops at once with an error (a server's client cancelled or left). Empty: never. The
    // SQL Server backend has its own query time-outs and leaves it unused.
    virtual void SetCancelCheck(std::function<bool()> stop) { static_cast<void>(stop); }

protected:
    TSqlSession() = default;
    virtual std::unique_ptr<ISqlResult> DoExecute(const QString& sql, TParams& params) = 0;
};

struct TSessionOptions {
    // Folder against which a relative embedded "Data Source" is resolved (the site configuration folder).
    QString BaseFolder;
    // Seconds that a SQL Server login may take before it fails, unless the connection string
    // gives its own Connect Timeout.
    int LoginTimeoutSeconds = 15;
    // The ODBC driver for SQL Server connection strings of the ADO/OLE DB form; empty for FreeTDS.
    QString OdbcDriver;
};

// Opens a session for an ADO/OLE DB or ODBC style connection string; a string with
// Provider=SQLite opens the embedded backend, any other the SQL Server backend.
std::unique_ptr<TSqlSession> OpenSqlSession(const QString& connectionString,
                                            const TSessionOptions& options = {});
