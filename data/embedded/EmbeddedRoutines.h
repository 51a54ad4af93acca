#pragma once
// The hook through which the records system's own procedures and functions, which
// on SQL Server live in its databases, are made available to the embedded backend.
// site/ registers them at start-up; the data layer knows only this interface.

#include "data/SqlSession.h"

#include <QStringList>
#include <QVariantList>

#include <functional>

// What a routine may do with the connection it runs on: plain SQLite statements
// (not translated, not traced), with values bound to ?1, ?2, ... in order.
class TEmbeddedDatabase {
public:
    virtual ~TEmbeddedDatabase() = default;
    virtual std::unique_ptr<ISqlResult> Query(const QString& sqliteSql, const QVariantList& values = {}) = 0;
    // Runs a statement that returns no rows; answers the number of rows it changed.
    virtual qint64 Exec(const QString& sqliteSql, const QVariantList& values = {}) = 0;
    // How a table of one of the routine's databases is written in SQLite SQL, e.g. "EmpMast".Users.
    virtual QString Table(const QString& database, const QString& table) = 0;
    // First column of the first row, or null.
    QVariant QueryValue(const QString& sqliteSql, const QVariantList& values = {});
};

struct TEmbeddedProcedure {
    QString Name;
    QStringList Parameters;  // in declaration order; calls pass them by position
    QStringList Databases;   // the databases the procedure uses
    // Reads and writes the parameters by the names above; answers the return value.
    std::function<int(TEmbeddedDatabase&, TParams&)> Run;
};

struct TEmbeddedFunction {
    QString Name;
    int ArgumentCount = 0;
    bool Deterministic = false;
    QStringList Databases;
    std::function<QVariant(TEmbeddedDatabase&, const QVariantList&)> Evaluate;
};

class TEmbeddedRoutines {
public:
    static void RegisterProcedure(TEmbeddedProcedure procedure);
    static void RegisterFunction(TEmbeddedFunction function);
    // Names compare without regard to case; nullptr when nothing is registered under the name.
    static const TEmbeddedProcedure* FindProcedure(const QString& name);
    static const TEmbeddedFunction* FindFunction(const QString& name);
    static const std::vector<TEmbeddedFunction>& Functions();
};
