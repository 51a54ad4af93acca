#pragma once
// A transaction on a connection for the lifetime of a scope: started when made, rolled back
// when it goes without having been committed. Made on a connection that is in a transaction
// already, it joins that one and leaves committing and rolling back to its owner.

#include "data/QvSQLDatabase.h"

class TTransaction {
public:
    explicit TTransaction(TQvSQLDatabase& connection)
        : FConnection(connection), FOwn(!connection.InTransaction()) {
        if (FOwn)
            FConnection.StartTransaction();
    }
    ~TTransaction() {
        if (!FOwn || FCommitted)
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
        if (FOwn)
            FConnection.Commit();
        FCommitted = true;
    }

private:
    TQvSQLDatabase& FConnection;
    const bool FOwn;
    bool FCommitted = false;
};
