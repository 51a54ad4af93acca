#pragma once
// A folder of embedded databases made by a test: SQLite files created from SQL text,
// opened through the program's own connection component.

#include "data/QvSQLDatabase.h"

#include <QTemporaryDir>

#include <memory>

class TTestDatabases {
public:
    TTestDatabases();

    const QString& Folder() const { return FFolder; }
    // Creates (or extends) database name's file by running SQLite statements on it.
    void Run(const QString& database, const QString& sqliteSql);
    QString ConnectionString(const QString& database) const;
    // A connection to database through the program's connection component.
    std::unique_ptr<TQvSQLDatabase> Connect(const QString& database) const;

private:
    QTemporaryDir FRoot;
    QString FFolder;
};

// The names of the record locks (##LOCK- tables) held now in the tempdb of a folder of
// databases, as every process sees them, in order.
QStringList RecordLocksIn(const QString& dbFolder);
