#include "site/SiteDatabases.h"

#include "data/QvErrors.h"
#include "data/embedded/SqlServerFunctions.h"
#include "site/SiteSchema.h"

#include <QDir>

#include <exception>
#include <thread>

#include <sqlite3.h>

namespace {

// The files are new and only this process writes them until the site is complete, so the
// load needs neither a journal nor waiting for the disk; the finished files keep a rollback
// journal, which lets the programs commit a transaction over several of them at once.
// Temporary data (statement journals) stays in memory while rows are written; the index
// builds sort through temporary files, so that memory stays flat however large the site.
const QString LoadPragmas = QStringLiteral(
    "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA cache_size = -8192; PRAGMA temp_store = "
    "MEMORY;");

}  // namespace

TSeedValue TSeedValue::Blob(QByteArray bytes) {
    TSeedValue value;
    value.FKind = TKind::Blob;
    value.FBytes = std::move(bytes);
    return value;
}

void TSeedValue::Bind(sqlite3_stmt* statement, int index) const {
    switch (FKind) {
        case TKind::Null:
            sqlite3_bind_null(statement, index);
            break;
        case TKind::Integer:
            sqlite3_bind_int64(statement, index, FInteger);
            break;
        case TKind::Real:
            sqlite3_bind_double(statement, index, FReal);
            break;
        case TKind::Text:
            sqlite3_bind_text64(statement, index, FBytes.constData(),
                                static_cast<sqlite3_uint64>(FBytes.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        case TKind::Blob:
            sqlite3_bind_blob64(statement, index, FBytes.constData(),
                                static_cast<sqlite3_uint64>(FBytes.size()), SQLITE_TRANSIENT);
            break;
    }
}

TBulkTable::TBulkTable(TSqliteConnection& connection, const QString& table, const QStringList& columns)
    : FConnection(connection), FName(table), FColumnCount(static_cast<int>(columns.size())) {
    QStringList quoted;
    QStringList placeholders;
    for (const QString& column : columns) {
        quoted.append(u'"' + column + u'"');
        placeholders.append(u'?' + QString::number(placeholders.size() + 1));
    }
    const QByteArray sql = QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                               .arg(table, quoted.join(u", "), placeholders.join(u", "))
                               .toUtf8();
    if (sqlite3_prepare_v3(connection.Handle(), sql.constData(), static_cast<int>(sql.size()),
                           SQLITE_PREPARE_PERSISTENT, &FStatement, nullptr) != SQLITE_OK)
        connection.Fail(QStringLiteral("Cannot prepare the rows of %1").arg(table));
}

TBulkTable::~TBulkTable() {
    sqlite3_finalize(FStatement);
}

void TBulkTable::Insert(std::span<const TSeedValue> values) {
    if (static_cast<int>(values.size()) != FColumnCount)
        throw EQvError(QStringLiteral("A row of %1 has %2 values for %3 columns.")
                           .arg(FName)
                           .arg(values.size())
                           .arg(FColumnCount));
    int index = 1;
    for (const TSeedValue& value : values)
        value.Bind(FStatement, index++);
    const int rc = sqlite3_step(FStatement);
    sqlite3_reset(FStatement);
    if (rc != SQLITE_DONE)
        FConnection.Fail(QStringLiteral("Cannot write a row of %1").arg(FName));
    ++FRows;
}

struct TSiteDatabases::TDatabase {
    TDatabase(const QString& folder, const QString& databaseName)
        : Name(databaseName),
          Schema(LoadDatabaseSchema(databaseName)),
          Connection(QDir(folder).filePath(databaseName + QStringLiteral(".sqlite")), true) {
        // Indexes on expressions call the functions that the backend gives every connection
        // (SQL Server's SOUNDEX, not SQLite's own).
        RegisterSqlServerFunctions(Connection.Handle());
        Connection.Exec(LoadPragmas);
        Connection.Exec(QStringLiteral("BEGIN"));
        for (const QString& statement : Schema.Objects)
            Connection.Exec(statement);
    }

    void Finish() {
        Connection.Exec(QStringLiteral("PRAGMA temp_store = FILE"));
        for (const QString& statement : Schema.Indexes)
            Connection.Exec(statement);
        Connection.Exec(QStringLiteral("COMMIT"));
        // Sampled statistics: enough for the planner, quick on large tables.
        Connection.Exec(QStringLiteral("PRAGMA analysis_limit = 1000; ANALYZE; PRAGMA synchronous = FULL;"));
    }

    QString Name;
    TDatabaseSchema Schema;
    TSqliteConnection Connection;
    std::map<QString, std::unique_ptr<TBulkTable>> Tables;
};

TSiteDatabases::TSiteDatabases(const QString& dbFolder) : FFolder(dbFolder) {
    for (const QString& name : SiteDatabaseNames())
        FDatabases.push_back(std::make_unique<TDatabase>(dbFolder, name));
    // The global temporary tables of the site's programs; the backend fills it as they run.
    TSqliteConnection tempdb(QDir(dbFolder).filePath(QStringLiteral("tempdb.sqlite")), true);
    tempdb.Exec(QStringLiteral("PRAGMA journal_mode = WAL"));
}

TSiteDatabases::~TSiteDatabases() = default;

TSiteDatabases::TDatabase& TSiteDatabases::Database(const QString& name) {
    for (const auto& database : FDatabases) {
        if (database->Name == name)
            return *database;
    }
    throw EQvError(QStringLiteral("The site has no database '%1'.").arg(name));
}

TBulkTable& TSiteDatabases::Table(const QString& database, const QString& table, const QStringList& columns) {
    TDatabase& target = Database(database);
    std::unique_ptr<TBulkTable>& inserter = target.Tables[table];
    if (!inserter)
        inserter = std::make_unique<TBulkTable>(target.Connection, table, columns);
    return *inserter;
}

TSiteDatabases::TRowCounts TSiteDatabases::Finish() {
    TRowCounts counts;
    for (const auto& database : FDatabases) {
        for (const auto& [name, table] : database->Tables)
            counts[database->Name][name] = table->Rows();
        database->Tables.clear();
    }
    // The files are independent: each is finished on a thread of its own, with its own connection.
    std::vector<std::exception_ptr> failures(FDatabases.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < FDatabases.size(); ++i) {
        threads.emplace_back([database = FDatabases[i].get(), failure = &failures[i]] {
            try {
                database->Finish();
            } catch (...) {
                *failure = std::current_exception();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    FDatabases.clear();
    for (const std::exception_ptr& failure : failures) {
        if (failure)
            std::rethrow_exception(failure);
    }
    return counts;
}
