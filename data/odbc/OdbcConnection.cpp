#include "data/odbc/OdbcConnection.h"

#include <QFileInfo>

#include <unistd.h>

namespace {

// A connection left unused longer than this is closed, as ODBC's own pooling does.
constexpr auto IdleLimit = std::chrono::seconds(60);
// One that rested longer than this is asked whether the server still answers before it is
// handed out: the server may have closed it meanwhile. Reuse in a loop needs no question.
constexpr auto RestBeforeCheck = std::chrono::seconds(1);
// Enough for every database of a site and the configuration lookups.
constexpr size_t PoolCapacity = 16;

QString Context(const TOdbcConnectionString& target) {
    return target.Database.isEmpty() ? QStringLiteral("Cannot connect to server '%1'.").arg(target.Server)
                                     : QStringLiteral("Cannot connect to database '%1' on server '%2'.")
                                           .arg(target.Database, target.Server);
}

// Integrated Security on this platform is Kerberos: what the machine lacks for it, if that
// can be told before trying.
QString KerberosConfigurationProblem() {
    const QString configured = qEnvironmentVariable("KRB5_CONFIG");
    const QStringList files =
        configured.isEmpty() ? QStringList{QStringLiteral("/etc/krb5.conf")} : configured.split(u':');
    for (const QString& file : files) {
        if (QFileInfo::exists(file))
            return {};
    }
    return QStringLiteral(
               "Integrated Security needs Kerberos, and this machine has no Kerberos configuration (%1). "
               "Join the machine to the domain's Kerberos realm, or give the site a SQL login (User ID "
               "and Password) instead.")
        .arg(files.join(QStringLiteral(", ")));
}

// Why a Kerberos login could fail once the configuration is there.
QString KerberosTicketHint() {
    QString cache = qEnvironmentVariable("KRB5CCNAME");
    if (cache.isEmpty())
        cache = QStringLiteral("/tmp/krb5cc_%1").arg(::getuid());
    if (cache.startsWith(QStringLiteral("FILE:")))
        cache = cache.mid(5);
    if (cache.startsWith(u'/') && !QFileInfo::exists(cache))
        return QStringLiteral(
                   "Integrated Security needs a Kerberos ticket, and this account has none (%1): log in "
                   "with kinit as a domain user.")
            .arg(cache);
    return QStringLiteral(
        "Integrated Security could not get a Kerberos ticket for the server: its service name "
        "(MSSQLSvc/host:port) must be known to the domain.");
}

}  // namespace

TOdbcCommand::TOdbcCommand(SQLHDBC connection, const QString& programSql, TOdbcStatement statement)
    : ProgramSql(programSql), Statement(std::move(statement)), Handle(SQL_HANDLE_STMT, connection) {
    const QString& sql = Statement.Sql;
    CheckOdbc(
        SQLPrepareW(Handle.Get(), const_cast<SQLWCHAR*>(WideText(sql)), static_cast<SQLINTEGER>(sql.size())),
        Handle);
}

TOdbcConnection::TOdbcConnection(const TOdbcConnectionString& target, int loginTimeoutSeconds)
    : FConnection(SQL_HANDLE_DBC, OdbcEnvironment()),
      FKey(target.Text),
      FDatabase(target.Database),
      FOwner(::getpid()) {
    if (target.IntegratedSecurity) {
        if (const QString problem = KerberosConfigurationProblem(); !problem.isEmpty())
            throw EDatabaseError(Context(target) + u'\n' + problem);
    }
    // FreeTDS has no limit of its own: a server that accepts and never answers would hang the connect.
    SQLSetConnectAttr(FConnection.Get(), SQL_ATTR_LOGIN_TIMEOUT,
                      reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(loginTimeoutSeconds)), 0);
    const SQLRETURN result = SQLDriverConnectW(
        FConnection.Get(), nullptr, const_cast<SQLWCHAR*>(WideText(target.Text)),
        static_cast<SQLSMALLINT>(target.Text.size()), nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(result)) {
        EDatabaseError error = OdbcError(FConnection, Context(target));
        if (target.IntegratedSecurity)
            error.SetMessage(error.Message() + u'\n' + KerberosTicketHint());
        throw error;
    }
    FConnected = true;
}

TOdbcConnection::~TOdbcConnection() {
    if (IsInherited()) {
        // The parent's socket: closing it here would log the parent out.
        for (TOdbcCommand& command : FCommands)
            command.Handle.Abandon();
        if (FDirect)
            FDirect->Abandon();
        FConnection.Abandon();
        return;
    }
    FCommands.clear();
    FDirect.reset();
    if (FConnected)
        SQLDisconnect(FConnection.Get());
}

TOdbcCommand* TOdbcConnection::FindCommand(const QString& programSql) {
    const auto found = FCommandIndex.constFind(programSql);
    if (found == FCommandIndex.cend())
        return nullptr;
    FCommands.splice(FCommands.begin(), FCommands, *found);
    return &FCommands.front();
}

TOdbcCommand& TOdbcConnection::AddCommand(const QString& programSql, TOdbcStatement statement) {
    FCommands.emplace_front(FConnection.Get(), programSql, std::move(statement));
    FCommandIndex.insert(programSql, FCommands.begin());
    if (FCommands.size() > CommandCapacity) {
        FCommandIndex.remove(FCommands.back().ProgramSql);
        FCommands.pop_back();
    }
    return FCommands.front();
}

const TOdbcHandle& TOdbcConnection::DirectStatement() {
    if (!FDirect)
        FDirect = std::make_unique<TOdbcHandle>(SQL_HANDLE_STMT, FConnection.Get());
    return *FDirect;
}

void TOdbcConnection::SetAutoCommit(bool on) {
    const SQLULEN mode = on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF;
    CheckOdbc(
        SQLSetConnectAttr(FConnection.Get(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(mode), 0),
        FConnection,
        on ? QStringLiteral("Cannot end the transaction.") : QStringLiteral("Cannot start a transaction."));
}

void TOdbcConnection::EndTransaction(bool commit) {
    CheckOdbc(SQLEndTran(SQL_HANDLE_DBC, FConnection.Get(), commit ? SQL_COMMIT : SQL_ROLLBACK), FConnection,
              commit ? QStringLiteral("Cannot commit the transaction.")
                     : QStringLiteral("Cannot roll back the transaction."));
}

void TOdbcConnection::StatementStarting(const TOdbcStatement& statement) {
    // A table counts as held from the attempt on: a failed create leaves nothing, but keeping
    // the connection out of the pool then costs only a reconnect.
    FGlobalTables.append(statement.CreatesGlobalTables);
    FSessionChanged = FSessionChanged || statement.ChangesSession;
}

void TOdbcConnection::StatementSucceeded(const TOdbcStatement& statement) {
    for (const QString& table : statement.DropsGlobalTables)
        FGlobalTables.removeAll(table);
}

bool TOdbcConnection::IsReusable() const {
    return FConnected && FGlobalTables.isEmpty() && !FSessionChanged && !IsInherited();
}

bool TOdbcConnection::Answers() {
    const TOdbcHandle& statement = DirectStatement();
    static const QString probe = QStringLiteral("SELECT 1");
    const bool answered =
        SQL_SUCCEEDED(SQLExecDirectW(statement.Get(), const_cast<SQLWCHAR*>(WideText(probe)),
                                     static_cast<SQLINTEGER>(probe.size()))) &&
        SQL_SUCCEEDED(SQLFetch(statement.Get()));
    SQLFreeStmt(statement.Get(), SQL_CLOSE);
    return answered;
}

bool TOdbcConnection::IsInherited() const {
    return FOwner != ::getpid();
}

TOdbcConnectionPool& TOdbcConnectionPool::Instance() {
    // The environment first, so that it outlives the pool's connections.
    OdbcEnvironment();
    static TOdbcConnectionPool pool;
    return pool;
}

TOdbcConnectionPool::~TOdbcConnectionPool() {
    FIdle.clear();
}

std::vector<std::unique_ptr<TOdbcConnection>> TOdbcConnectionPool::Expired() {
    std::vector<std::unique_ptr<TOdbcConnection>> expired;
    const auto now = std::chrono::steady_clock::now();
    for (auto idle = FIdle.begin(); idle != FIdle.end();) {
        if (now - idle->Since < IdleLimit && !idle->Connection->IsInherited()) {
            ++idle;
            continue;
        }
        expired.push_back(std::move(idle->Connection));
        idle = FIdle.erase(idle);
    }
    return expired;
}

std::unique_ptr<TOdbcConnection> TOdbcConnectionPool::Take(const QString& key) {
    TOdbcConnectionPool& pool = Instance();
    std::unique_ptr<TOdbcConnection> taken;
    bool rested = false;
    std::vector<std::unique_ptr<TOdbcConnection>> expired;
    {
        const std::lock_guard lock(pool.FMutex);
        expired = pool.Expired();
        const auto found = std::find_if(pool.FIdle.begin(), pool.FIdle.end(),
                                        [&key](const TIdle& idle) { return idle.Connection->Key() == key; });
        if (found != pool.FIdle.end()) {
            taken = std::move(found->Connection);
            rested = std::chrono::steady_clock::now() - found->Since > RestBeforeCheck;
            pool.FIdle.erase(found);
        }
    }
    if (taken && rested && !taken->Answers())
        taken.reset();
    return taken;
}

void TOdbcConnectionPool::Give(std::unique_ptr<TOdbcConnection> connection) {
    if (!connection->IsReusable())
        return;
    TOdbcConnectionPool& pool = Instance();
    std::vector<std::unique_ptr<TOdbcConnection>> expired;
    {
        const std::lock_guard lock(pool.FMutex);
        expired = pool.Expired();
        pool.FIdle.push_front({std::move(connection), std::chrono::steady_clock::now()});
        if (pool.FIdle.size() > PoolCapacity) {
            expired.push_back(std::move(pool.FIdle.back().Connection));
            pool.FIdle.pop_back();
        }
    }
}
