#include "data/embedded/SiteWriteLock.h"

#include "data/QvErrors.h"
#include "data/embedded/SqliteConnection.h"

#include <QThread>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// SQL Server's "Lock request time out period exceeded", which a busy database file gives too.
constexpr int LockTimeoutError = 1222;

}  // namespace

TSiteWriteLock::TSiteWriteLock(const QString& folder) {
    // The lock is the folder's own: flock() locks belong to an open file, so that two
    // connections of one program exclude each other as two programs do.
    FFile = ::open(folder.toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (FFile < 0)
        throw EDatabaseError(QStringLiteral("Cannot open the database folder '%1': %2")
                                 .arg(folder, QString::fromLocal8Bit(std::strerror(errno))),
                             SQLITE_CANTOPEN);
    int waited = 0;
    for (int pause = 1; ::flock(FFile, LOCK_EX | LOCK_NB) != 0; pause = std::min(pause * 2, 50)) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || waited >= SqliteBusyTimeoutMs) {
            ::close(FFile);
            throw EDatabaseError(
                QStringLiteral("The databases in '%1' are busy: another connection has been changing them "
                               "for more than %2 seconds.")
                    .arg(folder)
                    .arg(SqliteBusyTimeoutMs / 1000),
                LockTimeoutError);
        }
        QThread::msleep(pause);
        waited += pause;
    }
}

TSiteWriteLock::~TSiteWriteLock() {
    ::close(FFile);
}
