#pragma once
// The cost meter, for measurement: when the environment variable ZUDARUVU_COST_REPORT names
// a file, the wall time that the process spends in each kind of work is summed up and
// appended to that file when the process ends normally, one line per kind:
// "<kind>\t<seconds>\t<times>", and a line "total\t<seconds>\t1" for the whole run. Time in
// nested work counts once, for the innermost kind, except that the statements of record
// locks and of connecting count for those. Never on unless asked for; off, a scope costs
// one test of a flag.

#include <chrono>

enum class TCost {
    Locking,       // taking and releasing record locks
    Connecting,    // connecting and disconnecting, with the look-ups of the connection string
    Statements,    // running statements, committing, reading their rows
    Syncs,         // flushing database files and folders to the disk
    Fingerprints,  // comparing fingerprints in the outside library
};

// Counts the time from its making to its end for a kind of work.
class TCostScope {
public:
    explicit TCostScope(TCost cost);
    ~TCostScope();
    TCostScope(const TCostScope&) = delete;
    TCostScope& operator=(const TCostScope&) = delete;

private:
    using TClock = std::chrono::steady_clock;

    TCost FCost;
    bool FCounting = false;
    TClock::time_point FStart;
    TCostScope* FOuter = nullptr;
};
