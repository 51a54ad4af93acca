#include "data/embedded/FileTrackingVfs.h"

#include "data/CostMeter.h"
#include "data/OwnerOnlyFiles.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <optional>

namespace {

constexpr const char* VfsName = "zudaruvu-tracking";

// The files of the latest reads and failures, newest first; a file read again and again takes
// one place. Plain buffers: files are read and closed while a process ends, after the
// destructors of its thread's variables have run. The default VFS's paths are at most 512
// bytes, and journals add a suffix.
class TRecentFiles {
public:
    void Remember(const char* path) {
        if (std::strncmp(FPaths[FNewest], path, PathSize - 1) == 0)
            return;
        FNewest = (FNewest + Count - 1) % Count;
        std::strncpy(FPaths[FNewest], path, PathSize - 1);
    }
    QStringList Paths() const {
        QStringList paths;
        for (int i = 0; i < Count && FPaths[(FNewest + i) % Count][0]; ++i)
            paths.append(QString::fromUtf8(FPaths[(FNewest + i) % Count]));
        return paths;
    }

private:
    static constexpr int Count = 8;
    static constexpr int PathSize = 1024;
    char FPaths[Count][PathSize];
    int FNewest;
};

struct TActivity {
    TRecentFiles Read;
    TRecentFiles Failed;
};

TActivity& Activity() {
    thread_local TActivity activity{};
    return activity;
}

// An open file: the default VFS's own file lies right behind this header.
struct TTrackedFile {
    sqlite3_file Base;
    char* Path;  // sqlite3_mprintf's copy; null for SQLite's nameless temporary files
    sqlite3_file* Real;
};

constexpr int HeaderSize = (sizeof(TTrackedFile) + 7) & ~7;

sqlite3_vfs* Underlying() {
    static sqlite3_vfs* const underlying = sqlite3_vfs_find(nullptr);
    return underlying;
}

TTrackedFile* Tracked(sqlite3_file* file) {
    return reinterpret_cast<TTrackedFile*>(file);
}
sqlite3_file* Real(sqlite3_file* file) {
    return Tracked(file)->Real;
}

void NoteFailure(const char* path, int rc) {
    // Waiting for another connection and reading past the end of a file are no failures.
    const int primary = rc & 0xff;
    if (rc == SQLITE_OK || primary == SQLITE_BUSY || primary == SQLITE_LOCKED ||
        rc == SQLITE_IOERR_SHORT_READ || rc == SQLITE_IOERR_DELETE_NOENT || !path)
        return;
    Activity().Failed.Remember(path);
}

int Checked(sqlite3_file* file, int rc) {
    NoteFailure(Tracked(file)->Path, rc);
    return rc;
}

int Close(sqlite3_file* file) {
    const int rc = Real(file)->pMethods->xClose(Real(file));
    sqlite3_free(Tracked(file)->Path);
    Tracked(file)->Path = nullptr;
    return rc;
}

int Read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    if (Tracked(file)->Path)
        Activity().Read.Remember(Tracked(file)->Path);
    return Checked(file, Real(file)->pMethods->xRead(Real(file), buffer, amount, offset));
}

int Write(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
    return Checked(file, Real(file)->pMethods->xWrite(Real(file), buffer, amount, offset));
}

int Truncate(sqlite3_file* file, sqlite3_int64 size) {
    return Checked(file, Real(file)->pMethods->xTruncate(Real(file), size));
}

int Sync(sqlite3_file* file, int flags) {
    const TCostScope cost(TCost::Syncs);
    return Checked(file, Real(file)->pMethods->xSync(Real(file), flags));
}

int FileSize(sqlite3_file* file, sqlite3_int64* size) {
    return Checked(file, Real(file)->pMethods->xFileSize(Real(file), size));
}

int Lock(sqlite3_file* file, int level) {
    return Checked(file, Real(file)->pMethods->xLock(Real(file), level));
}

int Unlock(sqlite3_file* file, int level) {
    return Real(file)->pMethods->xUnlock(Real(file), level);
}

int CheckReservedLock(sqlite3_file* file, int* reserved) {
    return Real(file)->pMethods->xCheckReservedLock(Real(file), reserved);
}

int FileControl(sqlite3_file* file, int op, void* argument) {
    return Real(file)->pMethods->xFileControl(Real(file), op, argument);
}

int SectorSize(sqlite3_file* file) {
    return Real(file)->pMethods->xSectorSize(Real(file));
}

int DeviceCharacteristics(sqlite3_file* file) {
    return Real(file)->pMethods->xDeviceCharacteristics(Real(file));
}

int ShmMap(sqlite3_file* file, int page, int pageSize, int extend, void volatile** memory) {
    return Checked(file, Real(file)->pMethods->xShmMap(Real(file), page, pageSize, extend, memory));
}

int ShmLock(sqlite3_file* file, int offset, int count, int flags) {
    return Real(file)->pMethods->xShmLock(Real(file), offset, count, flags);
}

void ShmBarrier(sqlite3_file* file) {
    Real(file)->pMethods->xShmBarrier(Real(file));
}

int ShmUnmap(sqlite3_file* file, int deleteFlag) {
    return Real(file)->pMethods->xShmUnmap(Real(file), deleteFlag);
}

int Fetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** page) {
    return Checked(file, Real(file)->pMethods->xFetch(Real(file), offset, amount, page));
}

int Unfetch(sqlite3_file* file, sqlite3_int64 offset, void* page) {
    return Real(file)->pMethods->xUnfetch(Real(file), offset, page);
}

// The default VFS's files have every method of version 3.
const sqlite3_io_methods Methods = {3,
                                    Close,
                                    Read,
                                    Write,
                                    Truncate,
                                    Sync,
                                    FileSize,
                                    Lock,
                                    Unlock,
                                    CheckReservedLock,
                                    FileControl,
                                    SectorSize,
                                    DeviceCharacteristics,
                                    ShmMap,
                                    ShmLock,
                                    ShmBarrier,
                                    ShmUnmap,
                                    Fetch,
                                    Unfetch};

// SQLite makes a commit's super-journal as the umask allows (its other journals take their
// database's mode): it is made owner-only here, exclusively as SQLite asks, and opened as it stands.
int OpenSuperJournal(const char* name, sqlite3_file* real, int flags, int* outFlags) {
    const int fd = OpenOwnerOnly(QString::fromUtf8(name), O_RDWR | O_CREAT | O_EXCL);
    if (fd < 0)
        return SQLITE_CANTOPEN;
    ::close(fd);
    const int rc = Underlying()->xOpen(Underlying(), name, real, flags & ~SQLITE_OPEN_EXCLUSIVE, outFlags);
    if (rc != SQLITE_OK)
        ::unlink(name);
    return rc;
}

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    TTrackedFile* tracked = Tracked(file);
    tracked->Real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + HeaderSize);
    tracked->Real->pMethods = nullptr;
    tracked->Path = name ? sqlite3_mprintf("%s", name) : nullptr;
    const bool newSuperJournal = name && (flags & SQLITE_OPEN_SUPER_JOURNAL) && (flags & SQLITE_OPEN_CREATE);
    const int rc = newSuperJournal ? OpenSuperJournal(name, tracked->Real, flags, outFlags)
                                   : Underlying()->xOpen(Underlying(), name, tracked->Real, flags, outFlags);
    if (rc != SQLITE_OK) {
        NoteFailure(tracked->Path, rc);
        if (tracked->Real->pMethods)
            tracked->Real->pMethods->xClose(tracked->Real);
        sqlite3_free(tracked->Path);
        file->pMethods = nullptr;
        return rc;
    }
    file->pMethods = &Methods;
    return SQLITE_OK;
}

int Delete(sqlite3_vfs*, const char* name, int syncDirectory) {
    // The folder is flushed once the file is gone.
    std::optional<TCostScope> cost;
    if (syncDirectory)
        cost.emplace(TCost::Syncs);
    const int rc = Underlying()->xDelete(Underlying(), name, syncDirectory);
    NoteFailure(name, rc);
    return rc;
}

int Access(sqlite3_vfs*, const char* name, int flags, int* result) {
    return Underlying()->xAccess(Underlying(), name, flags, result);
}

int FullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    return Underlying()->xFullPathname(Underlying(), name, size, out);
}

void* DlOpen(sqlite3_vfs*, const char* name) {
    return Underlying()->xDlOpen(Underlying(), name);
}
void DlError(sqlite3_vfs*, int size, char* message) {
    Underlying()->xDlError(Underlying(), size, message);
}
void (*DlSym(sqlite3_vfs*, void* library, const char* symbol))(void) {
    return Underlying()->xDlSym(Underlying(), library, symbol);
}
void DlClose(sqlite3_vfs*, void* library) {
    Underlying()->xDlClose(Underlying(), library);
}
int Randomness(sqlite3_vfs*, int size, char* out) {
    return Underlying()->xRandomness(Underlying(), size, out);
}
int Sleep(sqlite3_vfs*, int microseconds) {
    return Underlying()->xSleep(Underlying(), microseconds);
}
int CurrentTime(sqlite3_vfs*, double* now) {
    return Underlying()->xCurrentTime(Underlying(), now);
}
int GetLastError(sqlite3_vfs*, int size, char* message) {
    return Underlying()->xGetLastError(Underlying(), size, message);
}
int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* now) {
    return Underlying()->xCurrentTimeInt64(Underlying(), now);
}

sqlite3_vfs* Register() {
    static sqlite3_vfs vfs = {2,
                              HeaderSize + Underlying()->szOsFile,
                              Underlying()->mxPathname,
                              nullptr,
                              VfsName,
                              nullptr,
                              Open,
                              Delete,
                              Access,
                              FullPathname,
                              DlOpen,
                              DlError,
                              DlSym,
                              DlClose,
                              Randomness,
                              Sleep,
                              CurrentTime,
                              GetLastError,
                              CurrentTimeInt64,
                              nullptr,
                              nullptr,
                              nullptr};
    sqlite3_vfs_register(&vfs, 0);
    return &vfs;
}

}  // namespace

const char* TFileTrackingVfs::Name() {
    static std::once_flag registered;
    std::call_once(registered, Register);
    return VfsName;
}

QStringList TFileTrackingVfs::RecentlyRead() {
    return Activity().Read.Paths();
}

QStringList TFileTrackingVfs::RecentlyFailed() {
    return Activity().Failed.Paths();
}
