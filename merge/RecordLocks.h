#pragma once
// The record locks of a set of rows, held for the lifetime of a scope.

#include "data/QvSQLDatabase.h"

#include <QStringList>

// Locks every row of table that satisfies condition (all or nothing, EQvDBLockError when
// someone else holds one) and releases them when it goes.
class TRecordLocks {
public:
    TRecordLocks(TQvSQLDatabase& connection, QString table, const QString& condition)
        : FConnection(connection), FTable(std::move(table)) {
        FConnection.LockRecords(FTable, condition, &FKeys);
    }
    ~TRecordLocks() {
        try {
            FConnection.UnlockRecords(FTable, FKeys);
        } catch (...) {
            // The server drops the lock tables with the session.
        }
    }
    TRecordLocks(const TRecordLocks&) = delete;
    TRecordLocks& operator=(const TRecordLocks&) = delete;

private:
    TQvSQLDatabase& FConnection;
    QString FTable;
    QStringList FKeys;
};
