#pragma once
// Global temporary tables (##name) of the embedded backend. They live in the site's
// tempdb file, which every process of the site shares, and behave as on SQL Server:
// creating one is atomic (of two racing creators exactly one wins), and a table is
// dropped when the connection that created it closes. A table whose creating process
// has died counts as gone, so a crashed workstation leaves no lock behind, and is dropped
// when a program next opens tempdb.
//
// A table is a row of one registry table (its name, owner and column shape), and its rows
// are rows of a table shared by every ## table of the same columns, marked with the name;
// deleting the registry row deletes them. Creating and dropping one thus writes a row, never
// the schema: a schema change would make SQLite prepare every statement of every connection
// to tempdb afresh. Statements reach a table's rows through a view of this connection that
// shows the rows of the table being worked on (qv_temp_table()); it takes INSERTs, and its
// rows are read at once.

#include "data/embedded/SqliteConnection.h"
#include "data/embedded/TsqlTranslator.h"

#include <QHash>
#include <QSet>

// A connection to the site's tempdb file, with what it has set up for the tables.
class TTempdb {
public:
    // The tables of processes that are gone are dropped. A site without its tempdb is a broken
    // site (as a server without one): the file is not made afresh.
    explicit TTempdb(const QString& file);

    TSqliteConnection Connection;
    QString Current;       // the table the running statement works on
    QSet<QString> Shapes;  // the shapes whose view this connection has

private:
    // A tempdb of another program or version (or a damaged one) is refused, naming the file.
    void CheckRegistry(const QString& file);
};

class TTempTables {
public:
    // The registry of the tables: name, owner process, shape.
    static const QString Registry;

    // The global temporary tables of one session of the backend, made through tempdb.
    explicit TTempTables(TTempdb& tempdb);
    // Drops every table this session created.
    ~TTempTables();

    std::unique_ptr<ISqlResult> Execute(const TTranslatedStatement& statement, TParams& params);
    void ForgetTablesOfGoneOwners();

private:
    std::unique_ptr<ISqlResult> Create(const TTranslatedStatement& statement);
    std::unique_ptr<ISqlResult> Drop(const TTranslatedStatement& statement);
    std::unique_ptr<ISqlResult> Run(const TTranslatedStatement& statement, TParams& params);
    // Registers the table as this process's; false when the name is taken.
    bool Register(const QString& table, const QString& shape);
    // The shape of a table, or empty when there is no such table.
    QString ShapeOf(const QString& table);
    bool OwnerIsGone(const QString& table);
    // Makes the shared table of a shape and this connection's view of it; returns the shape.
    QString MakeShape(const QString& columns);
    void MakeView(const QString& shape);
    // Deletes the table with its rows; false when there is no such table.
    bool Forget(const QString& table);

    TTempdb& FTempdb;
    TSqliteConnection& FConnection;
    QHash<QString, QString> FOwned;  // the shapes of the tables this session made, by name
};
