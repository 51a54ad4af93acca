#include "data/OwnerOnlyFiles.h"

#include "data/QvErrors.h"

#include <QDir>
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
    // A missing file is made first; QFile then opens it as it stands, under its name.
    if (mode.testFlag(QIODevice::WriteOnly) && !mode.testFlag(QIODevice::ExistingOnly)) {
        const int fd = OpenOwnerOnly(file.fileName(),
                                     O_WRONLY | O_CREAT | (mode.testFlag(QIODevice::NewOnly) ? O_EXCL : 0));
        if (fd < 0)
            Fail(QStringLiteral("Cannot open"), file.fileName());
        ::close(fd);
        mode &= ~QIODevice::NewOnly;
    }
    if (!file.open(mode))
        throw EQvError(QStringLiteral("Cannot open %1: %2").arg(file.fileName(), file.errorString()));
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

void MakeOwnerOnlyPath(const QString& path) {
    QStringList missing;
    for (QString folder = QDir::cleanPath(QDir::current().absoluteFilePath(path)); !QFileInfo::exists(folder);
         folder = QFileInfo(folder).path())
        missing.prepend(folder);
    for (const QString& folder : missing)
        MakeOwnerOnlyFolder(folder);
}

void RestrictToOwner(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    if (::stat(name.constData(), &status) != 0 || ::chmod(name.constData(), status.st_mode & S_IRWXU) != 0)
        Fail(QStringLiteral("Cannot protect"), path);
}
