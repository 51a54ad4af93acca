#include "tests/support/TestDatabases.h"

#include "data/embedded/SqliteConnection.h"

#include <QDir>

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
