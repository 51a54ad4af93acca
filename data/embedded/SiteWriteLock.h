#pragma once
// The site's write lock: every change to the databases of an embedded site is made under it,
// by one connection at a time, a transaction from its start to its end and a statement outside
// a transaction while it runs. SQLite locks each database file by itself, and a connection
// takes the locks of several files in an order of its own: two connections that change several
// files at once (a merge's transaction, a log row that reads one database and writes another)
// could each wait for the other until the busy timeout. Readers need no such lock.

#include <QString>

class TSiteWriteLock {
public:
    // Takes the lock of the site whose databases are in folder, waiting for another holder as
    // long as SQLite waits for a busy database; EDatabaseError when it waited in vain.
    explicit TSiteWriteLock(const QString& folder);
    ~TSiteWriteLock();
    TSiteWriteLock(const TSiteWriteLock&) = delete;
    TSiteWriteLock& operator=(const TSiteWriteLock&) = delete;

private:
    int FFile = -1;
};
