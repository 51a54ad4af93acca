#pragma once
// Thin owners of SQLite's connection and statement handles, with the conversion of
// values between SQLite and the program's types (declared DATETIME columns hold day
// numbers, BIT columns 0 and 1).

#include "data/SqlSession.h"
#include "data/embedded/SqliteTrace.h"

#include <QHash>
#include <QVariantList>

struct sqlite3;
struct sqlite3_stmt;

// Long enough for any other workstation's statement or transaction to finish; nothing waits forever.
constexpr int SqliteBusyTimeoutMs = 60000;

// The statements of a connection kept for their next use: the program runs the same few
// statements over and over (those of the record locks above all), and preparing one costs
// more than running it.
class TPreparedStatements {
public:
    // A kept statement of the text, or null; either way a statement of the text is in use now.
    sqlite3_stmt* Take(const QByteArray& sql);
    // Ends a use: the statement is kept, reset, unless one of its text is kept already or the
    // connection is closed.
    void Give(const QByteArray& sql, sqlite3_stmt* statement);
    int InUse() const { return FInUse; }
    // Finalizes the kept statements, before the connection closes.
    void Close();

private:
    static constexpr int Capacity = 64;

    QHash<QByteArray, sqlite3_stmt*> FKept;
    int FInUse = 0;
    bool FClosed = false;
};

class TSqliteConnection {
public:
    // Opens an existing file unless create is set; fails with EDatabaseError.
    TSqliteConnection(const QString& fileName, bool create);
    ~TSqliteConnection();
    TSqliteConnection(const TSqliteConnection&) = delete;
    TSqliteConnection& operator=(const TSqliteConnection&) = delete;

    sqlite3* Handle() const { return FDb; }
    // Whether a statement of this connection is in use (made and not yet ended).
    bool HasStatementsInUse() const { return FPrepared->InUse() > 0; }
    // Runs statements that need no parameters and return no rows.
    void Exec(const QString& sql);
    // Attaches the database file as schema; a failure of the disk or of a damaged file names
    // that file, which is not yet one of the connection's.
    void Attach(const QString& file, const QString& schema);
    // The error of the last call as an exception, the SQLite error code as native error; an error
    // of the disk or of a damaged file names the file.
    [[noreturn]] void Fail(const QString& context = {}) const;

private:
    friend class TSqliteStatement;

    sqlite3* FDb = nullptr;
    QString FAttaching;                    // the file being attached
    std::unique_ptr<TSqliteTrace> FTrace;  // made once the handle is open, gone after it is closed
    // Shared with the statements, which may end after the connection.
    std::shared_ptr<TPreparedStatements> FPrepared = std::make_shared<TPreparedStatements>();
};

// How a connection of the embedded backend uses a site's databases (the benchmark's replay
// uses them alike): a transaction keeps its changes in memory until it commits (no cache
// spill), so that it never locks the readers of a file out before its commit, this program's
// own lock connections among them.
void UseSiteSettings(TSqliteConnection& connection);
// How every database file of a site is kept, here the file open as schema on the connection:
// with a rollback journal, so that a transaction over several files commits as one through
// SQLite's super-journal (with write-ahead logs each file would commit by itself, and a crash
// between two files would leave half a transaction behind); a file of an older site that still
// keeps a write-ahead log changes over, which only works while no other connection has it.
void UseSiteFileSettings(const TSqliteConnection& connection, const QString& schema, const QString& file);

// A write transaction (BEGIN IMMEDIATE) that rolls back unless committed.
class TSqliteTransaction {
public:
    explicit TSqliteTransaction(TSqliteConnection& connection);
    ~TSqliteTransaction();
    TSqliteTransaction(const TSqliteTransaction&) = delete;
    TSqliteTransaction& operator=(const TSqliteTransaction&) = delete;
    void Commit();

private:
    TSqliteConnection& FConnection;
    bool FOpen = true;
};

class TSqliteStatement {
public:
    TSqliteStatement(const TSqliteConnection& connection, const QString& sql);
    ~TSqliteStatement();
    TSqliteStatement(const TSqliteStatement&) = delete;
    TSqliteStatement& operator=(const TSqliteStatement&) = delete;

    // Binds every :Name of the statement from params (names compared without regard to case).
    void Bind(const TParams& params);
    // Binds ?1, ?2, ... in order.
    void Bind(const QVariantList& values);
    // Moves to the next row; false when the statement is done.
    bool Step();
    // Whether running it changes no database file.
    bool ReadOnly() const;
    const std::vector<TColumnInfo>& Columns() const { return FColumns; }
    QVariant Value(int column) const;
    qint64 Changes() const;
    qint64 TotalChanges() const;

private:
    void Prepare();
    void BindValue(int index, const QVariant& value);
    void ReadColumns();

    const TSqliteConnection& FConnection;
    std::shared_ptr<TPreparedStatements> FPrepared;
    QByteArray FSql;
    sqlite3_stmt* FStatement = nullptr;
    int FPreparations = 0;  // how often SQLite has prepared it again
    std::vector<TColumnInfo> FColumns;
};

// The rows of one statement, read as the caller asks for them.
class TSqliteResult : public ISqlResult {
public:
    // Runs the statement at once when it returns no rows.
    explicit TSqliteResult(std::unique_ptr<TSqliteStatement> statement);

    const std::vector<TColumnInfo>& Columns() const override { return FStatement->Columns(); }
    bool Next() override { return !FDone && (FDone = !FStatement->Step(), !FDone); }
    QVariant Value(int column) const override { return FStatement->Value(column); }
    qint64 RowsAffected() const override { return FRowsAffected; }

private:
    std::unique_ptr<TSqliteStatement> FStatement;
    bool FDone = false;
    qint64 FRowsAffected = -1;
};

// A result without columns and rows.
class TEmptyResult : public ISqlResult {
public:
    explicit TEmptyResult(qint64 rowsAffected = -1) : FRowsAffected(rowsAffected) {}
    const std::vector<TColumnInfo>& Columns() const override { return FColumns; }
    bool Next() override { return false; }
    QVariant Value(int) const override { return {}; }
    qint64 RowsAffected() const override { return FRowsAffected; }

private:
    std::vector<TColumnInfo> FColumns;
    qint64 FRowsAffected;
};
