#include "data/odbc/OdbcSession.h"

#include "data/odbc/OdbcConnection.h"
#include "data/odbc/OdbcResult.h"

namespace {

constexpr int DefaultLoginTimeoutSeconds = 15;

class TOdbcSession final : public TSqlSession {
public:
    TOdbcSession(const QString& connectionString, const TSessionOptions& options) {
        const TOdbcConnectionString target = ToOdbcConnectionString(
            connectionString, options.OdbcDriver.isEmpty() ? DefaultOdbcDriver : options.OdbcDriver);
        FConnection = TOdbcConnectionPool::Take(target.Text);
        if (FConnection)
            return;
        int timeout = target.LoginTimeoutSeconds;
        if (timeout <= 0)
            timeout =
                options.LoginTimeoutSeconds > 0 ? options.LoginTimeoutSeconds : DefaultLoginTimeoutSeconds;
        FConnection = std::make_unique<TOdbcConnection>(target, timeout);
    }

    ~TOdbcSession() override {
        try {
            DetachActive();
            if (FInTransaction)
                Rollback();
        } catch (const EDatabaseError&) {
            // The connection is in doubt: it is closed below, and the server rolls back.
            return;
        }
        TOdbcConnectionPool::Give(std::move(FConnection));
    }

    QString CurrentDatabase() const override {
        if (FDatabase.isEmpty())
            FDatabase = FConnection->Database();
        if (FDatabase.isEmpty()) {
            TParams none;
            const std::unique_ptr<ISqlResult> result =
                const_cast<TOdbcSession*>(this)->DoExecute(QStringLiteral("SELECT DB_NAME()"), none);
            FDatabase = result->Next() ? result->Value(0).toString() : QString();
        }
        return FDatabase;
    }

    void StartTransaction() override {
        if (FInTransaction)
            throw EDatabaseError(QStringLiteral("A transaction is already active."));
        DetachActive();
        FConnection->SetAutoCommit(false);
        FInTransaction = true;
    }

    void Commit() override { EndTransaction(true); }
    void Rollback() override { EndTransaction(false); }
    bool InTransaction() const override { return FInTransaction; }

protected:
    std::unique_ptr<ISqlResult> DoExecute(const QString& sql, TParams& params) override {
        DetachActive();
        TOdbcCommand* command = FConnection->FindCommand(sql);
        if (!command) {
            TOdbcStatement statement = ToOdbcStatement(sql);
            if (statement.ParamNames.isEmpty())
                return ExecuteDirect(statement);
            command = &FConnection->AddCommand(sql, std::move(statement));
        }
        std::vector<TParam*> bound;
        for (const QString& name : command->Statement.ParamNames)
            bound.push_back(&params.ParamByName(name));
        command->Parameters.Bind(command->Handle.Get(), bound);
        FConnection->StatementStarting(command->Statement);
        return Results(command->Statement, command->Handle, SQLExecute(command->Handle.Get()),
                       &command->Parameters, bound);
    }

private:
    // Without parameters the text goes as a plain batch, in the session's own scope (#temp tables stay).
    std::unique_ptr<ISqlResult> ExecuteDirect(const TOdbcStatement& statement) {
        const TOdbcHandle& handle = FConnection->DirectStatement();
        FConnection->StatementStarting(statement);
        const SQLRETURN executed =
            SQLExecDirectW(handle.Get(), const_cast<SQLWCHAR*>(WideText(statement.Sql)),
                           static_cast<SQLINTEGER>(statement.Sql.size()));
        return Results(statement, handle, executed, nullptr, {});
    }

    std::unique_ptr<ISqlResult> Results(const TOdbcStatement& statement, const TOdbcHandle& handle,
                                        SQLRETURN executed, const TOdbcParameters* parameters,
                                        const std::vector<TParam*>& bound) {
        try {
            if (!SQL_SUCCEEDED(executed) && executed != SQL_NO_DATA)
                throw OdbcError(handle);
            FConnection->StatementSucceeded(statement);
            if (statement.SingleSelect)
                return std::make_unique<TOdbcStreamedResult>(handle, &FActive);
            std::unique_ptr<ISqlResult> result = CollectedResult(handle, executed);
            if (parameters)
                parameters->ReadOutputs(bound);
            SQLFreeStmt(handle.Get(), SQL_CLOSE);
            return result;
        } catch (...) {
            // Whatever the statement still has pending is cancelled, so that the connection is free.
            SQLFreeStmt(handle.Get(), SQL_CLOSE);
            throw;
        }
    }

    void DetachActive() {
        if (FActive)
            FActive->Detach();
    }

    void EndTransaction(bool commit) {
        if (!FInTransaction)
            throw EDatabaseError(QStringLiteral("No transaction is active."));
        DetachActive();
        // A failed end leaves the transaction open, for the caller to roll back.
        FConnection->EndTransaction(commit);
        FInTransaction = false;
        FConnection->SetAutoCommit(true);
    }

    std::unique_ptr<TOdbcConnection> FConnection;
    TOdbcStreamedResult* FActive = nullptr;
    mutable QString FDatabase;
    bool FInTransaction = false;
};

}  // namespace

std::unique_ptr<TSqlSession> OpenOdbcSession(const QString& connectionString,
                                             const TSessionOptions& options) {
    return std::make_unique<TOdbcSession>(connectionString, options);
}
