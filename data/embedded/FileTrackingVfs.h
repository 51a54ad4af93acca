#pragma once
// A VFS over SQLite's default one that remembers, per thread, the files read lately and those
// whose file operations failed lately. A statement of the embedded backend reads and writes
// many files (the attached databases, their journals, the super-journal of a commit over
// several of them), and a thread may use several connections; an error of the disk or of a
// damaged file must name the file it concerns. It also makes a commit's super-journal
// owner-only, as SQLite gives it no mode of a database.

#include <QStringList>

class TFileTrackingVfs {
public:
    // The name to open connections with; the VFS is registered on the first call.
    static const char* Name();
    // The files this thread read lately, and those whose read, write, sync, truncation, opening
    // or removal failed lately, the latest first.
    static QStringList RecentlyRead();
    static QStringList RecentlyFailed();
};
