#pragma once
// The locks of an embedded site's databases, one file (site.lock) in its db folder that every
// program of the site shares. SQLite locks each database file by itself, and a connection
// takes the locks of several files in an order of its own: two connections that each hold one
// file and want another would wait for each other until the busy timeout. So:
// - the write lock is held by one connection at a time while it changes the site: a
//   transaction from its start to its end, a statement outside a transaction while it runs;
// - the commit lock is held exclusively while changes are committed (a transaction's commit,
//   a statement that changes the site), and shared by a statement that reads several databases.
// A statement that reads one database takes neither. A transaction never keeps a reader of
// other connections waiting longer than its commit, and the connections of one program that
// merges (its lock connections) read while its transaction runs.

#include <QString>

class TSiteLock {
public:
    enum class TKind { Write, Commit };
    enum class TMode { Shared, Exclusive };

    // Takes a lock of the site whose databases are in folder, waiting for other holders as long
    // as SQLite waits for a busy database; EDatabaseError when it waited in vain.
    TSiteLock(const QString& folder, TKind kind, TMode mode);
    ~TSiteLock();
    TSiteLock(const TSiteLock&) = delete;
    TSiteLock& operator=(const TSiteLock&) = delete;

private:
    int FFile = -1;
};
