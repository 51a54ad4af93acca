#pragma once
// What one client connection of the endpoint runs: one embedded session per database it
// uses (so that its global temporary tables, the record locks, live and die with the
// connection, as on SQL Server), its transaction and its prepared statements. Every
// request is answered in full through the response, errors included.

#include "data/SqlSession.h"
#include "site/tds/TdsRequests.h"
#include "site/tds/TdsResponse.h"
#include "site/tds/TdsStatements.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>

// What the endpoint has served, for the summary it prints when it stops.
struct TTdsCounters {
    std::atomic<quint64> Logins{0};
    std::atomic<quint64> Batches{0};
    std::atomic<quint64> Calls{0};
    std::atomic<quint64> Prepares{0};
    std::atomic<quint64> Statements{0};
};

class TTdsSession {
public:
    // trace, when set, is told every request (its texts and parameter types, never values).
    TTdsSession(QString databaseFolder, TTdsResponse& response, TTdsCounters& counters,
                std::function<void(const QString&)> trace = {});

    // Makes database the current one and reports the change; EDatabaseError 911 when the
    // site has no such database.
    void Use(const QString& database);
    const QString& Database() const { return FDatabase; }

    void RunBatch(const QString& sql);
    void RunCalls(const std::vector<TTdsCall>& calls);
    void RunTransactionRequest(const TTdsTransactionRequest& request);
    // Acknowledges a cancel that arrived after its request was answered in full.
    void Cancelled();
    // Ends the client's sessions: an open transaction rolls back, and its global temporary
    // tables (record locks) are dropped.
    void End();

private:
    struct TPrepared {
        QString Sql;
        std::vector<TTdsParameterDeclaration> Parameters;
    };
    struct TOutputs {
        qint32 Status = 0;
        std::vector<std::pair<int, QVariant>> Values;  // by the call's parameter index
    };

    // Runs work; an error ends the answer with ERROR and a DONE of the given kind, a
    // cancel with DONE(ATTN). False when work did not finish.
    bool Guarded(TTdsDoneToken token, const std::function<void()>& work, const QString& procedure = {});
    void RunStatement(const QString& statement, TParams& params, TTdsDoneToken token, bool more);
    void SendResult(ISqlResult& result, TTdsDoneToken token, bool more);
    void RunCall(const TTdsCall& call, bool more);
    void ExecutePrepared(const TPrepared& prepared, const TTdsCall& call, int firstArgument,
                         TOutputs& outputs);
    TOutputs CallProcedure(const TTdsCall& call);
    int Prepare(const TTdsCall& call, int declarations, int statement);
    const TPrepared& PreparedStatement(const QVariant& handle) const;
    void BeginTransaction();
    void EndTransaction(bool commit);
    TSqlSession& Current() { return *FSessions.at(FDatabase.toUpper()); }

    QString FDatabaseFolder;
    TTdsResponse& FResponse;
    TTdsCounters& FCounters;
    std::function<void(const QString&)> FTrace;
    std::map<QString, std::unique_ptr<TSqlSession>> FSessions;  // by upper-cased database name
    QString FDatabase;
    bool FNoCount = false;
    TSqlSession* FTransaction = nullptr;
    quint64 FTransactionId = 0;
    std::map<int, TPrepared> FPrepared;
    int FNextHandle = 1;
};
