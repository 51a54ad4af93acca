#include "data/embedded/SqliteSession.h"

#include "data/QvErrors.h"
#include "data/embedded/EmbeddedRoutines.h"
#include "data/embedded/SiteLock.h"
#include "data/embedded/SqliteConnection.h"
#include "data/embedded/TempTables.h"
#include "data/embedded/TsqlTranslator.h"

#include <sqlite3.h>
#include <unistd.h>

#include <mutex>

namespace {

// The rows of a statement that holds the site's lock; the lock goes once they are read.
class TLockedResult : public ISqlResult {
public:
    TLockedResult(std::unique_ptr<TSiteLock> lock, std::unique_ptr<ISqlResult> rows)
        : FLock(std::move(lock)), FRows(std::move(rows)) {}
    const std::vector<TColumnInfo>& Columns() const override { return FRows->Columns(); }
    bool Next() override {
        const bool more = FRows->Next();
        if (!more)
            FLock.reset();
        return more;
    }
    QVariant Value(int column) const override { return FRows->Value(column); }
    qint64 RowsAffected() const override { return FRows->RowsAffected(); }

private:
    std::unique_ptr<TSiteLock> FLock;  // goes after the rows
    std::unique_ptr<ISqlResult> FRows;
};

struct TSqliteHandle;

// What a registered site function needs when SQLite calls it.
struct TFunctionBinding {
    TEmbeddedFunction Function;
    TSqliteHandle* Handle;
};

// What makes opening a database costly: the SQLite connection with its functions, its
// attached databases and their parsed schemas, its connection to tempdb, and the translator
// with its cache. A session that ends leaves it to the next session of the same database in
// this process, as a connection pool keeps a server connection; the session's own state
// (its transaction, its global temporary tables) ends with the session.
struct TSqliteHandle {
    TSqliteHandle(TSiteCatalog catalog, const QString& database)
        : Catalog(std::move(catalog)),
          Database(Catalog.Database(database)),
          Connection(MainFile(Catalog, database), false),
          Translator(Catalog, Database) {
        UseSiteSettings(Connection);
        UseSiteFileSettings(Connection, QStringLiteral("main"), MainFile(Catalog, database));
    }

    static QString MainFile(const TSiteCatalog& catalog, const QString& database) {
        const QString name = catalog.Database(database);
        if (name.isEmpty() || name.compare(u"tempdb", Qt::CaseInsensitive) == 0)
            throw EDatabaseError(QStringLiteral("Database '%1' does not exist in the site folder '%2'.")
                                     .arg(database, catalog.Folder()));
        return catalog.FileOf(name);
    }

    // Whether a new session of database in a site of this catalog can take it: the same
    // databases, no file of them replaced since it was opened, made by this process.
    bool Serves(const TSiteCatalog& catalog, const QString& database) const {
        if (!(catalog == Catalog) || database.compare(Database, Qt::CaseInsensitive) != 0)
            return false;
        const QStringList schemas = QStringList{QStringLiteral("main")} + Attached;
        for (const QString& schema : schemas) {
            if (HasMoved(Connection, schema))
                return false;
        }
        return !Tempdb || !HasMoved(Tempdb->Connection, QStringLiteral("main"));
    }

    // Whether nothing of the last session is left on the connections: no statement, no
    // transaction (the translator makes no temporary tables of the connection's own).
    bool IsClean() const { return IsIdle(Connection) && (!Tempdb || IsIdle(Tempdb->Connection)); }

    static bool HasMoved(const TSqliteConnection& connection, const QString& schema) {
        int moved = 1;
        return sqlite3_file_control(connection.Handle(), schema.toUtf8().constData(), SQLITE_FCNTL_HAS_MOVED,
                                    &moved) != SQLITE_OK ||
               moved;
    }

    static bool IsIdle(const TSqliteConnection& connection) {
        return !connection.HasStatementsInUse() && sqlite3_get_autocommit(connection.Handle());
    }

    TSiteCatalog Catalog;
    QString Database;
    TSqliteConnection Connection;
    TTsqlTranslator Translator;
    QStringList Attached;
    std::unique_ptr<TTempdb> Tempdb;    // opened for the first global temporary table
    TEmbeddedDatabase* User = nullptr;  // the session that has it, on which the site functions run
    std::vector<std::unique_ptr<TFunctionBinding>> FunctionBindings;
    const pid_t Owner = ::getpid();
};

// The handles that ended sessions left, most recently left last.
class THandlePool {
public:
    ~THandlePool() { Closed = true; }

    static THandlePool& Instance() {
        static THandlePool pool;
        return pool;
    }

    std::unique_ptr<TSqliteHandle> Take(const TSiteCatalog& catalog, const QString& database) {
        const std::lock_guard lock(FMutex);
        ForgetParents();
        for (auto handle = FIdle.rbegin(); handle != FIdle.rend(); ++handle) {
            if (!(*handle)->Serves(catalog, database))
                continue;
            std::unique_ptr<TSqliteHandle> taken = std::move(*handle);
            FIdle.erase(std::next(handle).base());
            return taken;
        }
        return nullptr;
    }

    // Keeps the handle for a later session unless the pool is full (the oldest goes) or
    // the process is ending.
    static void Give(std::unique_ptr<TSqliteHandle> handle) {
        if (Closed || !handle->IsClean())
            return;
        THandlePool& pool = Instance();
        const std::lock_guard lock(pool.FMutex);
        handle->User = nullptr;
        pool.FIdle.push_back(std::move(handle));
        if (pool.FIdle.size() > Capacity)
            pool.FIdle.erase(pool.FIdle.begin());
    }

private:
    // A child process made by fork() must not use, nor close, its parent's connections.
    void ForgetParents() {
        std::erase_if(FIdle, [](std::unique_ptr<TSqliteHandle>& handle) {
            if (handle->Owner == ::getpid())
                return false;
            static_cast<void>(handle.release());
            return true;
        });
    }

    // Enough for every database of a site.
    static constexpr size_t Capacity = 16;
    static inline bool Closed = false;
    std::mutex FMutex;
    std::vector<std::unique_ptr<TSqliteHandle>> FIdle;
};

class TSqliteSession : public TSqlSession, public TEmbeddedDatabase {
public:
    TSqliteSession(TSiteCatalog catalog, const QString& database) {
        FHandle = THandlePool::Instance().Take(catalog, database);
        if (!FHandle) {
            FHandle = std::make_unique<TSqliteHandle>(std::move(catalog), database);
            RegisterSiteFunctions();
        }
        FHandle->User = this;
    }

    ~TSqliteSession() override {
        SetCancelCheck({});
        FTempTables.reset();
        if (FInTransaction)
            sqlite3_exec(FHandle->Connection.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        FTransactionLock.reset();
        THandlePool::Give(std::move(FHandle));
    }

    QString CurrentDatabase() const override { return FHandle->Database; }

    void StartTransaction() override {
        if (FInTransaction)
            throw EDatabaseError(QStringLiteral("A transaction is already open on this connection."));
        // Nothing can be attached inside a transaction: attach what fits now.
        Attach(FHandle->Catalog.AttachNames());
        auto lock = std::make_unique<TSiteLock>(FHandle->Catalog.Folder(), TSiteLock::TKind::Write,
                                                TSiteLock::TMode::Exclusive);
        FHandle->Connection.Exec(QStringLiteral("BEGIN"));
        FTransactionLock = std::move(lock);
        FInTransaction = true;
    }
    // SQLite asks the handler every ProgressSteps steps of its engine: often enough to stop
    // within milliseconds, rarely enough to cost nothing. The statement fails with
    // SQLITE_INTERRUPT; a change interrupted inside a transaction rolls it back (SQLite's rule,
    // which the next statement of the transaction reports).
    void SetCancelCheck(std::function<bool()> stop) override {
        FStop = std::move(stop);
        sqlite3_progress_handler(FHandle->Connection.Handle(), FStop ? ProgressSteps : 0,
                                 FStop ? &OnProgress : nullptr, this);
    }

    void Commit() override { EndTransaction(QStringLiteral("COMMIT")); }
    void Rollback() override { EndTransaction(QStringLiteral("ROLLBACK")); }
    bool InTransaction() const override { return FInTransaction; }

    // A routine's statement may read any of the routine's databases.
    std::unique_ptr<ISqlResult> Query(const QString& sqliteSql, const QVariantList& values) override {
        auto statement = std::make_unique<TSqliteStatement>(FHandle->Connection, sqliteSql);
        statement->Bind(values);
        return Execute(std::move(statement), true);
    }

    qint64 Exec(const QString& sqliteSql, const QVariantList& values) override {
        return Query(sqliteSql, values)->RowsAffected();
    }

    QString Table(const QString& database, const QString& table) override {
        if (database.compare(FHandle->Database, Qt::CaseInsensitive) == 0)
            return table;
        Attach({database});
        return u'"' + database + QStringLiteral("\".") + table;
    }

protected:
    std::unique_ptr<ISqlResult> DoExecute(const QString& sql, TParams& params) override {
        std::unique_ptr<ISqlResult> result;
        for (const TTranslatedStatement& statement : FHandle->Translator.Translate(sql)) {
            result.reset();
            result = Run(statement, params);
        }
        return result ? std::move(result) : std::make_unique<TEmptyResult>();
    }

private:
    std::unique_ptr<ISqlResult> Run(const TTranslatedStatement& statement, TParams& params) {
        switch (statement.Kind) {
            case TTranslatedStatement::TKind::NoOp:
                return std::make_unique<TEmptyResult>();
            case TTranslatedStatement::TKind::TempTable:
                return TempTables().Execute(statement, params);
            case TTranslatedStatement::TKind::Call:
                return Call(statement, params);
            case TTranslatedStatement::TKind::Sql:
                break;
        }
        bool severalFiles = !statement.Attachments.isEmpty();
        Attach(statement.Attachments);
        for (const QString& function : statement.Functions) {
            if (const TEmbeddedFunction* routine = TEmbeddedRoutines::FindFunction(function)) {
                Attach(routine->Databases);
                severalFiles = severalFiles || !routine->Databases.isEmpty();
            }
        }
        auto query = std::make_unique<TSqliteStatement>(FHandle->Connection, statement.Sql);
        query->Bind(params);
        return Execute(std::move(query), severalFiles);
    }

    // Outside a transaction a statement that changes the site takes its write and commit locks,
    // and one that reads several databases shares the commit lock until its rows are read.
    std::unique_ptr<ISqlResult> Execute(std::unique_ptr<TSqliteStatement> statement, bool severalFiles) {
        if (FInTransaction && sqlite3_get_autocommit(FHandle->Connection.Handle()))
            throw RolledBack();
        if (FInTransaction || (statement->ReadOnly() && !severalFiles))
            return std::make_unique<TSqliteResult>(std::move(statement));
        const QString& folder = FHandle->Catalog.Folder();
        if (statement->ReadOnly()) {
            auto lock =
                std::make_unique<TSiteLock>(folder, TSiteLock::TKind::Commit, TSiteLock::TMode::Shared);
            return std::make_unique<TLockedResult>(std::move(lock),
                                                   std::make_unique<TSqliteResult>(std::move(statement)));
        }
        const TSiteLock write(folder, TSiteLock::TKind::Write, TSiteLock::TMode::Exclusive);
        const TSiteLock commit(folder, TSiteLock::TKind::Commit, TSiteLock::TMode::Exclusive);
        // The statements of the program that change data return no rows: it runs to its end now.
        return std::make_unique<TSqliteResult>(std::move(statement));
    }

    // SQLite rolls a transaction back by itself after some errors (a full disk, an I/O error);
    // what would follow must not run, or commit, as statements of their own.
    static EDatabaseError RolledBack() {
        return EDatabaseError(QStringLiteral("The transaction was rolled back after an error."),
                              SQLITE_ABORT);
    }

    // Arguments pass by position, as SQL Server binds them; outputs go back the same way.
    std::unique_ptr<ISqlResult> Call(const TTranslatedStatement& statement, TParams& params) {
        const TEmbeddedProcedure* procedure = TEmbeddedRoutines::FindProcedure(statement.Routine);
        if (!procedure)
            throw EDatabaseError(
                QStringLiteral("Could not find stored procedure '%1'.").arg(statement.Routine), 2812);
        if (statement.Arguments.size() > procedure->Parameters.size())
            throw EDatabaseError(QStringLiteral("Procedure or function %1 has too many arguments specified.")
                                     .arg(statement.Routine),
                                 8144);
        Attach(procedure->Databases);
        TParams arguments;
        for (int i = 0; i < procedure->Parameters.size(); ++i) {
            const TParam* given =
                i < statement.Arguments.size() ? &params.ParamByName(statement.Arguments[i]) : nullptr;
            TParam& argument = arguments.Add(procedure->Parameters[i]);
            if (given)
                argument = TParam{procedure->Parameters[i], given->Value, given->DataType, given->Direction,
                                  given->Size};
        }
        const int returnValue = procedure->Run(*this, arguments);
        for (int i = 0; i < statement.Arguments.size(); ++i) {
            TParam& given = params.ParamByName(statement.Arguments[i]);
            if (given.IsOutput())
                given.Value = arguments[i].Value;
        }
        if (!statement.ReturnParameter.isEmpty())
            params.ParamByName(statement.ReturnParameter).Value = returnValue;
        return std::make_unique<TEmptyResult>();
    }

    // Makes every named database reachable; when SQLite's limit of attached databases is
    // reached, databases this statement does not name make room (outside a transaction).
    void Attach(const QStringList& names) {
        const int limit = sqlite3_limit(FHandle->Connection.Handle(), SQLITE_LIMIT_ATTACHED, -1);
        for (const QString& name : names) {
            if (name.compare(FHandle->Database, Qt::CaseInsensitive) == 0 || IsAttached(name))
                continue;
            if (FHandle->Attached.size() >= limit) {
                if (FInTransaction || !Detach(names))
                    throw EDatabaseError(
                        QStringLiteral(
                            "Cannot reach database '%1': too many databases are in use on this connection.")
                            .arg(name));
            }
            FHandle->Connection.Attach(FHandle->Catalog.FileOf(name), name);
            FHandle->Attached.append(name);
            UseSiteFileSettings(FHandle->Connection, name, FHandle->Catalog.FileOf(name));
        }
    }

    bool IsAttached(const QString& name) const {
        return FHandle->Attached.contains(name, Qt::CaseInsensitive);
    }

    bool Detach(const QStringList& keep) {
        for (const QString& attached : FHandle->Attached) {
            if (keep.contains(attached, Qt::CaseInsensitive))
                continue;
            TSqliteStatement detach(FHandle->Connection, QStringLiteral("DETACH DATABASE ?1"));
            detach.Bind(QVariantList{attached});
            detach.Step();
            FHandle->Attached.removeOne(attached);
            return true;
        }
        return false;
    }

    void EndTransaction(const QString& command) {
        if (!FInTransaction)
            throw EDatabaseError(QStringLiteral("No transaction is open on this connection."));
        FInTransaction = false;
        const std::unique_ptr<TSiteLock> lock = std::move(FTransactionLock);
        sqlite3* db = FHandle->Connection.Handle();
        const bool commit = command == u"COMMIT";
        if (sqlite3_get_autocommit(db)) {
            if (commit)
                throw RolledBack();
            return;
        }
        if (!commit) {
            // Nothing of the transaction is in the files yet (no cache spill): nobody waits for this.
            FHandle->Connection.Exec(command);
            return;
        }
        try {
            const TSiteLock committing(FHandle->Catalog.Folder(), TSiteLock::TKind::Commit,
                                       TSiteLock::TMode::Exclusive);
            FHandle->Connection.Exec(command);
        } catch (const EDatabaseError&) {
            // A commit that failed (readers that would not let go, a full disk) leaves nothing behind.
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }

    TTempTables& TempTables() {
        if (!FHandle->Tempdb)
            FHandle->Tempdb = std::make_unique<TTempdb>(FHandle->Catalog.FileOf(QStringLiteral("tempdb")));
        if (!FTempTables)
            FTempTables = std::make_unique<TTempTables>(*FHandle->Tempdb);
        return *FTempTables;
    }

    void RegisterSiteFunctions() {
        for (const TEmbeddedFunction& function : TEmbeddedRoutines::Functions()) {
            auto& bindings = FHandle->FunctionBindings;
            bindings.push_back(std::make_unique<TFunctionBinding>(TFunctionBinding{function, FHandle.get()}));
            const int flags = SQLITE_UTF8 | (function.Deterministic ? SQLITE_DETERMINISTIC : 0);
            sqlite3_create_function_v2(FHandle->Connection.Handle(), function.Name.toUtf8().constData(),
                                       function.ArgumentCount, flags, bindings.back().get(),
                                       &CallSiteFunction, nullptr, nullptr, nullptr);
        }
    }

    static void CallSiteFunction(sqlite3_context* context, int argc, sqlite3_value** argv);

    static int OnProgress(void* self) { return static_cast<TSqliteSession*>(self)->FStop() ? 1 : 0; }

    static constexpr int ProgressSteps = 1000;
    std::function<bool()> FStop;
    std::unique_ptr<TSqliteHandle> FHandle;
    bool FInTransaction = false;
    std::unique_ptr<TSiteLock> FTransactionLock;
    std::unique_ptr<TTempTables> FTempTables;
};

QVariant ArgumentValue(sqlite3_value* value) {
    switch (sqlite3_value_type(value)) {
        case SQLITE_NULL:
            return {};
        case SQLITE_INTEGER:
            return static_cast<qint64>(sqlite3_value_int64(value));
        case SQLITE_FLOAT:
            return sqlite3_value_double(value);
        case SQLITE_BLOB:
            return QByteArray(static_cast<const char*>(sqlite3_value_blob(value)),
                              sqlite3_value_bytes(value));
        default:
            return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(value)),
                                     sqlite3_value_bytes(value));
    }
}

void SetResult(sqlite3_context* context, const QVariant& value) {
    if (value.isNull())
        return sqlite3_result_null(context);
    switch (value.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::LongLong:
            return sqlite3_result_int64(context, value.toLongLong());
        case QMetaType::Double:
            return sqlite3_result_double(context, value.toDouble());
        default: {
            const QByteArray text = value.toString().toUtf8();
            sqlite3_result_text64(context, text.constData(), static_cast<sqlite3_uint64>(text.size()),
                                  SQLITE_TRANSIENT, SQLITE_UTF8);
        }
    }
}

void TSqliteSession::CallSiteFunction(sqlite3_context* context, int argc, sqlite3_value** argv) {
    const auto* binding = static_cast<TFunctionBinding*>(sqlite3_user_data(context));
    TEmbeddedDatabase& database = *binding->Handle->User;
    QVariantList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(ArgumentValue(argv[i]));
    try {
        SetResult(context, binding->Function.Evaluate(database, arguments));
    } catch (const std::exception& error) {
        sqlite3_result_error(context, error.what(), -1);
    }
}

}  // namespace

std::unique_ptr<TSqlSession> OpenEmbeddedSession(const QString& siteDbFolder, const QString& database) {
    return std::make_unique<TSqliteSession>(TSiteCatalog::Scan(siteDbFolder), database);
}
