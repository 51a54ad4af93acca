#include "data/embedded/SiteLock.h"

#include "data/OwnerOnlyFiles.h"
#include "data/QvErrors.h"
#include "data/embedded/SqliteConnection.h"

#include <QDir>
#include <QThread>

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

const QString LockFile = QStringLiteral("site.lock");

// SQL Server's "Lock request time out period exceeded", which a busy database file gives too.
constexpr int LockTimeoutError = 1222;

// A lock of one byte of the lock file (one byte per kind) that belongs to the open file, not to
// the process: two connections of one program exclude each other as two programs do.
bool TryLock(int file, TSiteLock::TKind kind, TSiteLock::TMode mode) {
    struct flock range {};
    range.l_type = mode == TSiteLock::TMode::Exclusive ? F_WRLCK : F_RDLCK;
    range.l_whence = SEEK_SET;
    range.l_start = kind == TSiteLock::TKind::Write ? 0 : 1;
    range.l_len = 1;
    return ::fcntl(file, F_OFD_SETLK, &range) == 0;
}

}  // namespace

TSiteLock::TSiteLock(const QString& folder, TKind kind, TMode mode) {
    const QString path = QDir(folder).filePath(LockFile);
    FFile = OpenOwnerOnly(path, O_RDWR | O_CREAT);
    if (FFile < 0)
        throw EDatabaseError(QStringLiteral("Cannot open the lock file '%1' of the site's databases: %2")
                                 .arg(path, QString::fromLocal8Bit(std::strerror(errno))),
                             SQLITE_CANTOPEN);
    int waited = 0;
    for (int pause = 1; !TryLock(FFile, kind, mode); pause = std::min(pause * 2, 50)) {
        if ((errno != EAGAIN && errno != EACCES && errno != EINTR) || waited >= SqliteBusyTimeoutMs) {
            ::close(FFile);
            throw EDatabaseError(
                QStringLiteral("The databases in '%1' are busy: another connection has been using them for "
                               "more than %2 seconds.")
                    .arg(folder)
                    .arg(SqliteBusyTimeoutMs / 1000),
                LockTimeoutError);
        }
        QThread::msleep(pause);
        waited += pause;
    }
}

TSiteLock::~TSiteLock() {
    ::close(FFile);
}
