#pragma once
// Global temporary tables (##name) of the embedded backend. They live in the site's
// tempdb file, which every process of the site shares, and behave as on SQL Server:
// creating one is atomic (of two racing creators exactly one wins), and a table is
// dropped when the connection that created it closes. A table whose creating process
// has died counts as gone, so a crashed workstation leaves no lock behind, and is dropped
// when a program next opens tempdb.

#include "data/embedded/SqliteConnection.h"
#include "data/embedded/TsqlTranslator.h"

class TTempTables {
public:
    // A connection to the site's tempdb file, ready for global temporary tables; the tables of
    // processes that are gone are dropped. A site without its tempdb is a broken site (as a
    // server without one): the file is not made afresh.
    static std::unique_ptr<TSqliteConnection> OpenTempdb(const QString& tempdbFile);

    // The global temporary tables of one session of the backend, made through tempdb.
    explicit TTempTables(TSqliteConnection& tempdb);
    // Drops every table this session created.
    ~TTempTables();

    std::unique_ptr<ISqlResult> Execute(const TTranslatedStatement& statement, TParams& params);

private:
    std::unique_ptr<ISqlResult> Create(const TTranslatedStatement& statement, TParams& params);
    std::unique_ptr<ISqlResult> Drop(const TTranslatedStatement& statement);
    std::unique_ptr<ISqlResult> Run(const QString& sql, TParams& params);
    bool Exists(const QString& table);
    bool OwnerIsGone(const QString& table);
    // Drops the table and its owner row.
    void Forget(const QString& table);
    void ForgetTablesOfGoneOwners();
    void DropOwned(const QString& table);

    TSqliteConnection& FConnection;
    QStringList FOwned;
};
