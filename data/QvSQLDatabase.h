#pragma once
// A database connection named by a program identifier. Its connection string comes
// from the site configuration (the program's ConnectLib row) afresh at every
// connect, and picks the backend: SQL Server over ODBC or the embedded site.

#include "data/SqlSession.h"

#include <QStringList>
#include <QVariantList>

#include <memory>

class TQvCustomConfigInfo;
class TQvMSQuery;

class TQvSQLDatabase {
public:
    TQvSQLDatabase();
    // Releases this connection's record locks and disconnects.
    ~TQvSQLDatabase();
    TQvSQLDatabase(const TQvSQLDatabase&) = delete;
    TQvSQLDatabase& operator=(const TQvSQLDatabase&) = delete;

    QString QvVersion() const;

    const QString& ProgramName() const { return FProgramName; }
    void SetProgramName(const QString& name);
    TQvCustomConfigInfo* QvConfigInfo() const { return FConfigInfo; }
    void SetQvConfigInfo(TQvCustomConfigInfo* configInfo);
    // Set by code only for connections without a program name.
    void SetConnectString(const QString& connectString);
    QString HelpFilePath() const;
    QString LogFilePath() const;
    // Seconds a SQL Server login may take.
    int LoginTimeout = 15;

    void Connect();
    // Connects for the program name; a connection open for it already stays open while its
    // connection string is the same.
    void ConnectAs(const QString& programName);
    void Disconnect();
    bool Connected() const { return FSession != nullptr; }
    // The session, connecting first when needed.
    TSqlSession& Session();
    // The database the connection works in.
    QString Database() const;

    // A new read/write query on this connection, with record locks on.
    std::unique_ptr<TQvMSQuery> CreateDataSet();
    // Runs a statement; values are bound to its :parameters in the order in which the
    // names first occur (a repeated name is one parameter). Answers the rows changed.
    qint64 ExecSQL(const QString& sql, const QVariantList& values = {});

    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const;

    // Locks the row of table whose UniqueKey is key and keeps the lock until UnlockRecord;
    // false when there is no such row; EQvDBLockError when someone else holds it.
    bool LockRecord(const QString& table, const QString& key);
    // false when no lock of LockRecord is held for key.
    bool UnlockRecord(const QString& table, const QString& key);
    // Locks every row of table that satisfies condition, collecting their keys; all or nothing.
    void LockRecords(const QString& table, const QString& condition, QStringList* keys);
    void UnlockRecords(const QString& table, const QStringList& keys);

private:
    void ResolveConnectString();

    QString FProgramName;
    TQvCustomConfigInfo* FConfigInfo = nullptr;
    QString FConnectString;
    std::unique_ptr<TSqlSession> FSession;
};
