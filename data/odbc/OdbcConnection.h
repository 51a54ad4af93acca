#pragma once
// One ODBC connection to SQL Server with the statements prepared on it, and the pool that
// keeps a connection whose session ended for the next session of the same connection
// string, as ADO's session pooling does.

#include "data/odbc/OdbcConnectionString.h"
#include "data/odbc/OdbcHandles.h"
#include "data/odbc/OdbcParameters.h"
#include "data/odbc/OdbcStatement.h"

#include <QHash>

#include <chrono>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

#include <sys/types.h>

// A statement handle prepared once for its text and executed as often as it is sent.
struct TOdbcCommand {
    TOdbcCommand(SQLHDBC connection, const QString& programSql, TOdbcStatement statement);

    QString ProgramSql;  // the program's text, with :Name parameters
    TOdbcStatement Statement;
    TOdbcHandle Handle;
    TOdbcParameters Parameters;
};

class TOdbcConnection {
public:
    // Connects; fails with EDatabaseError naming the server and database.
    TOdbcConnection(const TOdbcConnectionString& target, int loginTimeoutSeconds);
    ~TOdbcConnection();
    TOdbcConnection(const TOdbcConnection&) = delete;
    TOdbcConnection& operator=(const TOdbcConnection&) = delete;

    const QString& Key() const { return FKey; }
    const TOdbcHandle& Handle() const { return FConnection; }
    // The database named at connect; empty when the string named none.
    const QString& Database() const { return FDatabase; }

    // The command prepared for a statement with parameters, or nullptr.
    TOdbcCommand* FindCommand(const QString& programSql);
    // Prepares a command for a statement with parameters (ToOdbcStatement of programSql).
    TOdbcCommand& AddCommand(const QString& programSql, TOdbcStatement statement);
    // The handle on which statements without parameters run as plain batches.
    const TOdbcHandle& DirectStatement();

    void SetAutoCommit(bool on);
    void EndTransaction(bool commit);

    // Called before and after a statement runs, to know what it leaves on the connection.
    void StatementStarting(const TOdbcStatement& statement);
    void StatementSucceeded(const TOdbcStatement& statement);
    // Whether a later session may take the connection as it is: it holds no record lock
    // (global temporary table) and nothing else of the ended session.
    bool IsReusable() const;
    // Whether the server still answers on it (one round trip).
    bool Answers();
    // Made by another process (before a fork): it must be neither used nor closed here.
    bool IsInherited() const;

private:
    static constexpr qsizetype CommandCapacity = 64;

    TOdbcHandle FConnection;
    QString FKey;
    QString FDatabase;
    pid_t FOwner;
    bool FConnected = false;
    std::list<TOdbcCommand> FCommands;  // most recently used first
    QHash<QString, std::list<TOdbcCommand>::iterator> FCommandIndex;
    std::unique_ptr<TOdbcHandle> FDirect;
    QStringList FGlobalTables;
    bool FSessionChanged = false;
};

class TOdbcConnectionPool {
public:
    // A kept connection for key, or nothing.
    static std::unique_ptr<TOdbcConnection> Take(const QString& key);
    // Keeps a reusable connection for a while; closes any other.
    static void Give(std::unique_ptr<TOdbcConnection> connection);

private:
    struct TIdle {
        std::unique_ptr<TOdbcConnection> Connection;
        std::chrono::steady_clock::time_point Since;
    };
    static TOdbcConnectionPool& Instance();
    ~TOdbcConnectionPool();
    // Takes out what is too old or was inherited; the caller closes it outside the lock.
    std::vector<std::unique_ptr<TOdbcConnection>> Expired();

    std::mutex FMutex;
    std::list<TIdle> FIdle;
};
