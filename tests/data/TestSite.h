#pragma once
// A throw-away embedded site for dataset tests: one database "Cfg" whose table Items
// has a UniqueKey on every row, as the records system's tables do.

#include "data/QvMSAccess.h"
#include "data/QvSQLDatabase.h"
#include "tests/support/TestDatabases.h"

#include <memory>

class TTestSite {
public:
    TTestSite() {
        Databases.Run(
            QStringLiteral("Cfg"),
            QStringLiteral(
                "CREATE TABLE Items (UniqueKey VARCHAR(22) PRIMARY KEY, Name VARCHAR(30) COLLATE NOCASE, "
                "Code INT, Active BIT);"
                "INSERT INTO Items VALUES ('K1', 'Delta', 4, 1), ('K2', 'alpha', 1, 0), ('K3', 'Charlie', 3, "
                "0), "
                "('K4', 'Bravo', 2, 1);"));
        Connection.SetConnectString(Databases.ConnectionString(QStringLiteral("Cfg")));
    }

    // A read/write query on the site; name shows in error messages.
    std::unique_ptr<TQvMSQuery> Query(const QString& name, const QString& sql) {
        auto query = Connection.CreateDataSet();
        query->Name = name;
        query->SetSQLText(sql);
        return query;
    }

    QVariant Value(const QString& sql) { return QueryValue(Connection, sql); }

    TTestDatabases Databases;
    TQvSQLDatabase Connection;
};
