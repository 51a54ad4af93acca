#pragma once
// The databases of the embedded site and their tables, views and indexes. The definitions
// are the SQL files of site/schema, written with SQL Server's types; loading them makes
// every text column compare in SQL Server's default collation and keep to its declared
// length, and lets a date column hold only day numbers, so that a date written as text
// fails at once (DeclareSqliteColumns).

#include <QString>
#include <QStringList>

// In creation order; "VAZ.MasterIndexes" is the schema MasterIndexes of VAZ, a file of its own.
const QStringList& SiteDatabaseNames();

struct TDatabaseSchema {
    QStringList Objects;  // CREATE TABLE and CREATE VIEW statements, in file order
    QStringList Indexes;  // CREATE INDEX statements, to run after the bulk load
};

// Fails with EQvError when the site has no such database.
TDatabaseSchema LoadDatabaseSchema(const QString& database);
