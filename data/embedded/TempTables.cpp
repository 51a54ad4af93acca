#include "data/embedded/TempTables.h"

#include "data/QvErrors.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSysInfo>

#include <sqlite3.h>
#include <unistd.h>

#include <optional>

namespace {

// SQL Server's error numbers, so that callers can tell the cases apart on either backend.
constexpr int CannotDropError = 3701;
constexpr int InvalidObjectError = 208;
constexpr int UniqueKeyNativeError = 2627;  // a PRIMARY KEY taken

QString BootId() {
    QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).trimmed() : QString();
}

// The start time of a process in clock ticks after boot (field 22 of /proc/PID/stat), or -1.
qint64 ProcessStartTicks(qint64 pid) {
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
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
    if (identity.Pid != ::getpid())
        identity = TProcessIdentity();
    return identity;
}

// A process of another machine cannot be checked and counts as alive.
bool IsAlive(const QString& host, const QString& boot, qint64 pid, qint64 startTicks) {
    const TProcessIdentity& self = ThisProcess();
    if (host != self.Host)
        return true;
    if (boot != self.Boot)
        return false;
    return ProcessStartTicks(pid) == startTicks;
}

QString RowsTable(const QString& shape) {
    return QStringLiteral("\"qv_TempRows_%1\"").arg(shape);
}
QString View(const QString& shape) {
    return QStringLiteral("\"qv_TempView_%1\"").arg(shape);
}

// The rows of a statement, read at once: the view they come through shows another table
// once the connection works on one.
class TReadResult : public TBufferedResult {
public:
    explicit TReadResult(TSqliteStatement& statement) {
        FColumns = statement.Columns();
        while (statement.Step()) {
            std::vector<QVariant> row;
            for (int column = 0; column < static_cast<int>(FColumns.size()); ++column)
                row.push_back(statement.Value(column));
            FRows.push_back(std::move(row));
        }
    }
};

void CurrentTable(sqlite3_context* context, int, sqlite3_value**) {
    const QByteArray name = static_cast<const TTempdb*>(sqlite3_user_data(context))->Current.toUtf8();
    sqlite3_result_text64(context, name.constData(), static_cast<sqlite3_uint64>(name.size()),
                          SQLITE_TRANSIENT, SQLITE_UTF8);
}

}  // namespace

const QString TTempTables::Registry = QStringLiteral("qv_TempTables");

TTempdb::TTempdb(const QString& file) : Connection(file, false) {
    Connection.Exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    // Temporary tables need not outlive a crash (those of dead processes are dropped anyway),
    // so tempdb skips the disk flushes that make every lock cost milliseconds.
    Connection.Exec(QStringLiteral("PRAGMA synchronous=OFF"));
    Connection.Exec(
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (Name TEXT PRIMARY KEY COLLATE NOCASE, Host TEXT, "
                       "Boot TEXT, Pid INTEGER, StartTicks INTEGER, Shape TEXT NOT NULL)")
            .arg(TTempTables::Registry));
    CheckRegistry(file);
    sqlite3_create_function_v2(Connection.Handle(), "qv_temp_table", 0, SQLITE_UTF8, this, &CurrentTable,
                               nullptr, nullptr, nullptr);
    TTempTables(*this).ForgetTablesOfGoneOwners();
}

void TTempdb::CheckRegistry(const QString& file) {
    static const QStringList columns = {"Name", "Host", "Boot", "Pid", "StartTicks", "Shape"};
    QStringList found;
    TSqliteStatement info(Connection, QStringLiteral("PRAGMA table_info(%1)").arg(TTempTables::Registry));
    while (info.Step())
        found.append(info.Value(1).toString());
    if (found.join(u',').compare(columns.join(u','), Qt::CaseInsensitive) != 0)
        throw EDatabaseError(
            QStringLiteral(
                "The database file '%1' is no tempdb of this program: its table %2 has the columns "
                "%3, not %4.")
                .arg(file, TTempTables::Registry, found.join(QStringLiteral(", ")),
                     columns.join(QStringLiteral(", "))));
}

void TTempTables::ForgetTablesOfGoneOwners() {
    QStringList tables;
    {
        TSqliteStatement names(FConnection, QStringLiteral("SELECT Name FROM %1").arg(Registry));
        while (names.Step())
            tables.append(names.Value(0).toString());
    }
    for (const QString& table : tables) {
        if (!OwnerIsGone(table))
            continue;
        // Another program may take the name meanwhile: the owner is asked again under the write lock.
        TSqliteTransaction transaction(FConnection);
        if (OwnerIsGone(table))
            Forget(table);
        transaction.Commit();
    }
}

TTempTables::TTempTables(TTempdb& tempdb) : FTempdb(tempdb), FConnection(tempdb.Connection) {}

TTempTables::~TTempTables() {
    for (const QString& table : FOwned.keys()) {
        try {
            Forget(table);
        } catch (const EQvError&) {
            // Its owner row counts it as ours and the next creator clears it.
        }
    }
}

std::unique_ptr<ISqlResult> TTempTables::Execute(const TTranslatedStatement& statement, TParams& params) {
    switch (statement.TempAction) {
        case TTranslatedStatement::TTempAction::Create:
            return Create(statement);
        case TTranslatedStatement::TTempAction::Drop:
            return Drop(statement);
        default:
            return Run(statement, params);
    }
}

std::unique_ptr<ISqlResult> TTempTables::Run(const TTranslatedStatement& statement, TParams& params) {
    const auto owned = FOwned.constFind(statement.TempTable);
    const QString shape = owned != FOwned.constEnd() ? *owned : ShapeOf(statement.TempTable);
    if (shape.isEmpty())
        throw EDatabaseError(QStringLiteral("Invalid object name '%1'.").arg(statement.TempTable),
                             InvalidObjectError);
    MakeView(shape);
    FTempdb.Current = statement.TempTable;
    TSqliteStatement query(FConnection, QString(statement.Sql).replace(TempTablePlaceholder, View(shape)));
    query.Bind(params);
    if (!query.Columns().empty())
        return std::make_unique<TReadResult>(query);
    // Rows go in through the view's trigger, which SQLite's count of changes leaves out.
    const qint64 before = query.TotalChanges();
    while (query.Step()) {
    }
    return std::make_unique<TEmptyResult>(query.TotalChanges() - before);
}

QString TTempTables::ShapeOf(const QString& table) {
    TSqliteStatement shape(FConnection, QStringLiteral("SELECT Shape FROM %1 WHERE Name = ?1").arg(Registry));
    shape.Bind(QVariantList{table});
    return shape.Step() ? shape.Value(0).toString() : QString();
}

bool TTempTables::OwnerIsGone(const QString& table) {
    TSqliteStatement owner(
        FConnection,
        QStringLiteral("SELECT Host, Boot, Pid, StartTicks FROM %1 WHERE Name = ?1").arg(Registry));
    owner.Bind(QVariantList{table});
    return owner.Step() && !IsAlive(owner.Value(0).toString(), owner.Value(1).toString(),
                                    owner.Value(2).toLongLong(), owner.Value(3).toLongLong());
}

QString TTempTables::MakeShape(const QString& columns) {
    const QString shape = QString::fromLatin1(
        QCryptographicHash::hash(columns.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
    if (FTempdb.Shapes.contains(shape))
        return shape;
    // The schema changes once for each shape in the life of the site's tempdb.
    FConnection.Exec(
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (qv_Table TEXT NOT NULL COLLATE NOCASE, %2")
            .arg(RowsTable(shape), columns.mid(1)));
    FConnection.Exec(QStringLiteral("CREATE INDEX IF NOT EXISTS \"qv_TempRows_%1_Table\" ON %2 (qv_Table)")
                         .arg(shape, RowsTable(shape)));
    FConnection.Exec(
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS \"qv_TempForget_%1\" AFTER DELETE ON %2 "
                       "WHEN OLD.Shape = '%1' BEGIN DELETE FROM %3 WHERE qv_Table = OLD.Name; END")
            .arg(shape, Registry, RowsTable(shape)));
    MakeView(shape);
    return shape;
}

void TTempTables::MakeView(const QString& shape) {
    if (FTempdb.Shapes.contains(shape))
        return;
    QStringList names;
    {
        TSqliteStatement columns(FConnection, QStringLiteral("SELECT name FROM pragma_table_info(?1, 'main') "
                                                             "WHERE name <> 'qv_Table' ORDER BY cid"));
        columns.Bind(QVariantList{QStringLiteral("qv_TempRows_") + shape});
        while (columns.Step())
            names.append(u'"' + columns.Value(0).toString().replace(u'"', QStringLiteral("\"\"")) + u'"');
    }
    const QString list = names.join(QStringLiteral(", "));
    // Only this connection has them: temporary views and triggers leave the file's schema alone.
    FConnection.Exec(
        QStringLiteral(
            "CREATE TEMP VIEW IF NOT EXISTS %1 AS SELECT %2 FROM %3 WHERE qv_Table = qv_temp_table()")
            .arg(View(shape), list, RowsTable(shape)));
    FConnection.Exec(
        QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS \"qv_TempInsert_%1\" INSTEAD OF INSERT ON %2 "
                       "BEGIN INSERT INTO %3 (qv_Table, %4) VALUES (qv_temp_table(), NEW.%5); END")
            .arg(shape, View(shape), RowsTable(shape), list, names.join(QStringLiteral(", NEW."))));
    FTempdb.Shapes.insert(shape);
}

bool TTempTables::Forget(const QString& table) {
    TSqliteStatement forget(FConnection, QStringLiteral("DELETE FROM %1 WHERE Name = ?1").arg(Registry));
    forget.Bind(QVariantList{table});
    forget.Step();
    FOwned.remove(table);
    return forget.Changes() > 0;
}

bool TTempTables::Register(const QString& table, const QString& shape) {
    const TProcessIdentity& self = ThisProcess();
    TSqliteStatement owner(FConnection,
                           QStringLiteral("INSERT INTO %1 VALUES (?1, ?2, ?3, ?4, ?5, ?6)").arg(Registry));
    owner.Bind(QVariantList{table, self.Host, self.Boot, self.Pid, self.StartTicks, shape});
    try {
        owner.Step();
    } catch (const EDatabaseError& error) {
        if (error.NativeError() != UniqueKeyNativeError)
            throw;
        return false;
    }
    FOwned.insert(table, shape);
    return true;
}

std::unique_ptr<ISqlResult> TTempTables::Create(const TTranslatedStatement& statement) {
    const QString& table = statement.TempTable;
    const qsizetype name = statement.Sql.indexOf(TempTablePlaceholder);
    const QString shape = MakeShape(statement.Sql.mid(name + TempTablePlaceholder.size()).trimmed());
    // The registry's key lets exactly one of two racing creators in.
    if (Register(table, shape))
        return std::make_unique<TEmptyResult>(0);
    const auto exists = [&table] {
        return EDatabaseError(
            QStringLiteral("There is already an object named '%1' in the database.").arg(table),
            ObjectExistsNativeError);
    };
    // The name is taken; a dead owner's table counts as gone.
    TSqliteTransaction transaction(FConnection);
    if (!OwnerIsGone(table))
        throw exists();
    Forget(table);
    if (!Register(table, shape))
        throw exists();
    transaction.Commit();
    return std::make_unique<TEmptyResult>(0);
}

std::unique_ptr<ISqlResult> TTempTables::Drop(const TTranslatedStatement& statement) {
    if (!Forget(statement.TempTable))
        throw EDatabaseError(
            QStringLiteral(
                "Cannot drop the table '%1', because it does not exist or you do not have permission.")
                .arg(statement.TempTable),
            CannotDropError);
    return std::make_unique<TEmptyResult>(0);
}
