#include "data/OwnerOnlyFiles.h"

#include "data/QvErrors.h"

#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace {

constexpr mode_t OwnerFile = S_IRUSR | S_IWUSR;
constexpr mode_t OwnerFolder = S_IRWXU;

[[noreturn]] void Fail(const QString& what, const QString& path) {
    throw EQvError(QStringLiteral("%1 %2: %3").arg(what, path, qt_error_string(errno)));
}

// The flags of open(2) that QFile uses for mode.
int OpenFlags(QIODevice::OpenMode mode) {
    const bool reads = mode.testFlag(QIODevice::ReadOnly);
    const bool writes = mode.testFlag(QIODevice::WriteOnly);
    int flags = reads && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY;
    if (writes && !mode.testFlag(QIODevice::ExistingOnly))
        flags |= O_CREAT;
    if (mode.testFlag(QIODevice::NewOnly))
        flags |= O_EXCL;
    // Writing without reading or appending empties the file, as with QFile.
    if (mode.testFlag(QIODevice::Append))
        flags |= O_APPEND;
    else if (mode.testFlag(QIODevice::Truncate) || (writes && !reads))
        flags |= O_TRUNC;
    return flags;
}

}  // namespace

int OpenOwnerOnly(const QString& path, int flags) {
    const QByteArray name = QFile::encodeName(path);
    flags |= O_CLOEXEC;
    if (!(flags & O_CREAT))
        return ::open(name.constData(), flags);
    for (;;) {
        const int created = ::open(name.constData(), flags | O_EXCL, OwnerFile);
        if (created >= 0) {
            // The umask may have taken more than group's and others' rights.
            ::fchmod(created, OwnerFile);
            return created;
        }
        if (errno != EEXIST || (flags & O_EXCL))
            return -1;
        const int existing = ::open(name.constData(), flags & ~O_CREAT);
        if (existing >= 0 || errno != ENOENT)
            return existing;
        // Removed between the two calls: create it after all.
    }
}

void OpenOwnerOnly(QFile& file, QIODevice::OpenMode mode) {
    const int fd = OpenOwnerOnly(file.fileName(), OpenFlags(mode));
    if (fd < 0)
        Fail(QStringLiteral("Cannot open"), file.fileName());
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw EQvError(QStringLiteral("Cannot open %1: %2").arg(file.fileName(), file.errorString()));
    }
}

void MakeOwnerOnlyFolder(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    if (::mkdir(name.constData(), OwnerFolder) != 0 && errno != EEXIST)
        Fail(QStringLiteral("Cannot create the folder"), path);
    if (!QFileInfo(path).isDir())
        throw EQvError(QStringLiteral("%1 is not a folder.").arg(path));
    if (::chmod(name.constData(), OwnerFolder) != 0)
        Fail(QStringLiteral("Cannot protect the folder"), path);
}

void RestrictToOwner(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    if (::stat(name.constData(), &status) != 0 || ::chmod(name.constData(), status.st_mode & S_IRWXU) != 0)
        Fail(QStringLiteral("Cannot protect"), path);
}
