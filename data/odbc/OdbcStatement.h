#pragma once
// The program's T-SQL with :Name parameters, as ODBC takes it: positional "?"
// markers bound in order, a name that occurs twice being bound twice.

#include <QString>
#include <QStringList>

struct TOdbcStatement {
    QString Sql;
    QStringList ParamNames;     // one per "?", in order
    bool SingleSelect = false;  // one SELECT and nothing else: its rows can be streamed

    // What the statement leaves on its connection beyond its data: global temporary tables
    // (record locks) it creates or drops, and anything else that lives as long as the
    // connection (a session option, a current database, a local temporary table).
    QStringList CreatesGlobalTables;
    QStringList DropsGlobalTables;
    bool ChangesSession = false;
};

// Replaces every :Name token by "?" and drops the group number ";1" of a call escape
// ({:RETURN_VALUE = CALL proc;1 (:A)} becomes {? = CALL proc (?)}); strings, quoted
// names and comments stay untouched.
TOdbcStatement ToOdbcStatement(const QString& sql);
