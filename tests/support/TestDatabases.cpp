#include "tests/support/TestDatabases.h"

#include "data/embedded/SqliteConnection.h"
#include "data/embedded/TempTables.h"

#include <QDir>
#include <QFile>

// A site's folder holds its tempdb, for the global temporary tables (record locks).
TTestDatabases::TTestDatabases() : FFolder(FRoot.filePath(QStringLiteral("db"))) {
    QDir().mkpath(FFolder);
    TSqliteConnection(QDir(FFolder).filePath(QStringLiteral("tempdb.sqlite")), true)
        .Exec(QStringLiteral("PRAGMA journal_mode=WAL"));
}

void TTestDatabases::Run(const QString& database, const QString& sqliteSql) {
    TSqliteConnection connection(QDir(FFolder).filePath(database + QStringLiteral(".sqlite")), true);
    connection.Exec(sqliteSql);
}

QString TTestDatabases::ConnectionString(const QString& database) const {
    return QStringLiteral("Provider=SQLite;Data Source=%1;Initial Catalog=%2").arg(FFolder, database);
}

std::unique_ptr<TQvSQLDatabase> TTestDatabases::Connect(const QString& database) const {
    auto connection = std::make_unique<TQvSQLDatabase>();
    connection->SetConnectString(ConnectionString(database));
    connection->Connect();
    return connection;
}

QStringList RecordLocksIn(const QString& dbFolder) {
    const QString tempdb = QDir(dbFolder).filePath(QStringLiteral("tempdb.sqlite"));
    if (!QFile::exists(tempdb))
        return {};
    TSqliteConnection connection(tempdb, false);
    // A tempdb that no program has used yet has no registry.
    TSqliteStatement registry(connection, QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = ?1"));
    registry.Bind(QVariantList{TTempTables::Registry});
    if (!registry.Step())
        return {};
    TSqliteStatement query(connection,
                           QStringLiteral("SELECT Name FROM %1 WHERE Name LIKE '##LOCK-%' ORDER BY Name")
                               .arg(TTempTables::Registry));
    QStringList names;
    while (query.Step())
        names.append(query.Value(0).toString());
    return names;
}
