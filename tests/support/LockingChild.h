#pragma once
// A child process that tries to take one record lock, for races between separate
// programs: it reports 'W' (won), 'L' (lost to another holder), 'N' (no such row) or 'E'
// (another error) and keeps what it holds until released, at the latest when the object goes.

#include "data/QvSQLDatabase.h"

#include <functional>
#include <memory>

#include <sys/types.h>

class TLockingChild {
public:
    using TConnect = std::function<std::unique_ptr<TQvSQLDatabase>()>;

    // The child connects, waits for a byte on startPipe (when not -1) and locks key of table.
    TLockingChild(const TConnect& connect, const QString& table, const QString& key, int startPipe);
    ~TLockingChild();
    TLockingChild(const TLockingChild&) = delete;
    TLockingChild& operator=(const TLockingChild&) = delete;

    // The child's outcome; waits for it.
    char Result();
    // Lets the child end its session and exit, and waits for it.
    void Release();
    // Ends the child at once, as a crash would.
    void Kill();

private:
    pid_t FPid = -1;
    int FReport = -1;
    int FRelease = -1;
};
