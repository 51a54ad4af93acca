#pragma once
// A VFS over SQLite's default one that remembers, per thread, the file of the last read and the
// file of the last file operation that failed. A statement of the embedded backend reads and
// writes many files (the attached databases, their journals, the super-journal of a commit over
// several of them); an error of the disk or of a damaged file must name the one it concerns.

#include <QString>

class TFileTrackingVfs {
public:
    // The name to open connections with; the VFS is registered on the first call.
    static const char* Name();
    // The file this thread read last, and the file whose read, write, sync, truncation, opening
    // or removal failed last; empty when there is none.
    static QString LastReadFile();
    static QString LastFailedFile();
};
