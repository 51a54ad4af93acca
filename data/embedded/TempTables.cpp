#include "data/embedded/TempTables.h"

#include "data/QvErrors.h"

#include <QFile>
#include <QSysInfo>

#include <unistd.h>

namespace {

// SQL Server's error number, so that callers can tell the cases apart on either backend.
constexpr int CannotDropError = 3701;

const QString OwnerTable = QStringLiteral("qv_TempTableOwner");

QString BootId() {
    QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).trimmed() : QString();
}

// The start time of a process in clock ticks after boot (field 22 of /proc/PID/stat), or -1.
qint64 ProcessStartTicks(qint64 pid) {
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return -1;
    const QByteArray stat = file.readAll();
    // The command name in parentheses may hold blanks; the fields after it are plain.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 19 ? fields[19].toLongLong() : -1;
}

struct TProcessIdentity {
    QString Host = QSysInfo::machineHostName();
    QString Boot = BootId();
    qint64 Pid = ::getpid();
    qint64 StartTicks = ProcessStartTicks(::getpid());
};

// Computed again in a forked child, which is a process of its own.
const TProcessIdentity& ThisProcess() {
    static TProcessIdentity identity;
    if (identity.Pid != ::getpid()) identity = TProcessIdentity();
    return identity;
}

// A process of another machine cannot be checked and counts as alive.
bool IsAlive(const QString& host, const QString& boot, qint64 pid, qint64 startTicks) {
    const TProcessIdentity& self = ThisProcess();
    if (host != self.Host) return true;
    if (boot != self.Boot) return false;
    return ProcessStartTicks(pid) == startTicks;
}

QString SqliteName(const QString& name) { return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"'; }

}  // namespace

std::unique_ptr<TSqliteConnection> TTempTables::OpenTempdb(const QString& tempdbFile) {
    auto tempdb = std::make_unique<TSqliteConnection>(tempdbFile, false);
    tempdb->Exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    // Temporary tables need not outlive a crash (those of dead processes are dropped anyway),
    // so tempdb skips the disk flushes that make every lock cost milliseconds.
    tempdb->Exec(QStringLiteral("PRAGMA synchronous=OFF"));
    tempdb->Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (TableName TEXT PRIMARY KEY COLLATE NOCASE, "
                                "Host TEXT, Boot TEXT, Pid INTEGER, StartTicks INTEGER)")
                     .arg(OwnerTable));
    TTempTables(*tempdb).ForgetTablesOfGoneOwners();
    return tempdb;
}

void TTempTables::ForgetTablesOfGoneOwners() {
    QStringList tables;
    {
        TSqliteStatement owners(FConnection, QStringLiteral("SELECT TableName FROM %1").arg(OwnerTable));
        while (owners.Step()) tables.append(owners.Value(0).toString());
    }
    for (const QString& table : tables) {
        if (!OwnerIsGone(table)) continue;
        // Another program may take the name meanwhile: the owner is asked again under the write lock.
        TSqliteTransaction transaction(FConnection);
        if (OwnerIsGone(table)) Forget(table);
        transaction.Commit();
    }
}

TTempTables::TTempTables(TSqliteConnection& tempdb) : FConnection(tempdb) {}

TTempTables::~TTempTables() {
    for (const QString& table : QStringList(FOwned)) {
        try {
            DropOwned(table);
        } catch (const EQvError&) {
            // The table is gone already, or its owner row counts it as ours and the next creator clears it.
        }
    }
}

std::unique_ptr<ISqlResult> TTempTables::Execute(const TTranslatedStatement& statement, TParams& params) {
    switch (statement.TempAction) {
        case TTranslatedStatement::TTempAction::Create: return Create(statement, params);
        case TTranslatedStatement::TTempAction::Drop: return Drop(statement);
        default: return Run(statement.Sql, params);
    }
}

std::unique_ptr<ISqlResult> TTempTables::Run(const QString& sql, TParams& params) {
    auto query = std::make_unique<TSqliteStatement>(FConnection, sql);
    query->Bind(params);
    return std::make_unique<TSqliteResult>(std::move(query));
}

bool TTempTables::Exists(const QString& table) {
    TSqliteStatement query(FConnection, QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = ?1 COLLATE NOCASE"));
    query.Bind(QVariantList{table});
    return query.Step();
}

void TTempTables::Forget(const QString& table) {
    FConnection.Exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(SqliteName(table)));
    TSqliteStatement forget(FConnection, QStringLiteral("DELETE FROM %1 WHERE TableName = ?1").arg(OwnerTable));
    forget.Bind(QVariantList{table});
    forget.Step();
}

std::unique_ptr<ISqlResult> TTempTables::Create(const TTranslatedStatement& statement, TParams& params) {
    TSqliteTransaction transaction(FConnection);
    if (OwnerIsGone(statement.TempTable)) Forget(statement.TempTable);
    if (Exists(statement.TempTable))
        throw EDatabaseError(
            QStringLiteral("There is already an object named '%1' in the database.").arg(statement.TempTable),
            ObjectExistsNativeError);
    Run(statement.Sql, params);
    const TProcessIdentity& self = ThisProcess();
    TSqliteStatement owner(FConnection,
                           QStringLiteral("INSERT OR REPLACE INTO %1 VALUES (?1, ?2, ?3, ?4, ?5)").arg(OwnerTable));
    owner.Bind(QVariantList{statement.TempTable, self.Host, self.Boot, self.Pid, self.StartTicks});
    owner.Step();
    transaction.Commit();
    FOwned.append(statement.TempTable);
    return std::make_unique<TEmptyResult>(0);
}

bool TTempTables::OwnerIsGone(const QString& table) {
    TSqliteStatement owner(FConnection,
                           QStringLiteral("SELECT Host, Boot, Pid, StartTicks FROM %1 WHERE TableName = ?1").arg(OwnerTable));
    owner.Bind(QVariantList{table});
    return owner.Step() && !IsAlive(owner.Value(0).toString(), owner.Value(1).toString(), owner.Value(2).toLongLong(),
                                    owner.Value(3).toLongLong());
}

std::unique_ptr<ISqlResult> TTempTables::Drop(const TTranslatedStatement& statement) {
    if (!Exists(statement.TempTable))
        throw EDatabaseError(
            QStringLiteral("Cannot drop the table '%1', because it does not exist or you do not have permission.")
                .arg(statement.TempTable),
            CannotDropError);
    DropOwned(statement.TempTable);
    return std::make_unique<TEmptyResult>(0);
}

void TTempTables::DropOwned(const QString& table) {
    TSqliteTransaction transaction(FConnection);
    Forget(table);
    transaction.Commit();
    FOwned.removeAll(table);
}
