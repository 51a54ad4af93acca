#pragma once
// A transaction on a connection for the lifetime of a scope: started when made, rolled back
// when it goes without having been committed.

#include "data/QvSQLDatabase.h"

class TTransaction {
public:
    explicit TTransaction(TQvSQLDatabase& connection) : FConnection(connection) {
        FConnection.StartTransaction();
    }
    ~TTransaction() {
        if (FCommitted)
            return;
        try {
            FConnection.Rollback();
        } catch (...) {
            // A connection that lost its transaction has nothing left to undo.
        }
    }
    TTransaction(const TTransaction&) = delete;
    TTransaction& operator=(const TTransaction&) = delete;

    void Commit() {
        FConnection.Commit();
        FCommitted = true;
    }

private:
    TQvSQLDatabase& FConnection;
    bool FCommitted = false;
};
