#include "app/OwnerOnlyFiles.h"

#include "data/QvErrors.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace {

constexpr int MaxNumberedNames = 1000;

}  // namespace

bool MakeOwnerOnlyFolder(const QString& folder) {
    const QString path = QDir::cleanPath(QDir::current().absoluteFilePath(folder));
    QString made;
    for (const QString& part : path.split(u'/', Qt::SkipEmptyParts)) {
        made += u'/' + part;
        if (::mkdir(QFile::encodeName(made).constData(), S_IRWXU) != 0 && errno != EEXIST)
            return false;
    }
    return QDir(path).exists();
}

QString WriteNewOwnerOnlyFile(const QString& folder, const QString& baseName, const QString& suffix,
                              const QByteArray& data) {
    for (int number = 1; number <= MaxNumberedNames; ++number) {
        const QString name =
            number == 1 ? baseName + suffix : QStringLiteral("%1_%2%3").arg(baseName).arg(number).arg(suffix);
        const QString path = QDir(folder).filePath(name);
        const int descriptor = ::open(QFile::encodeName(path).constData(),
                                      O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (descriptor < 0) {
            if (errno == EEXIST)
                continue;
            throw EQvError(QStringLiteral("Cannot create %1: %2")
                               .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        }
        QFile file;
        if (!file.open(descriptor, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
            ::close(descriptor);
            QFile::remove(path);
            throw EQvError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
        }
        if (file.write(data) != data.size() || !file.flush()) {
            const QString reason = file.errorString();
            file.close();
            QFile::remove(path);
            throw EQvError(QStringLiteral("Cannot write %1: %2").arg(path, reason));
        }
        return path;
    }
    throw EQvError(
        QStringLiteral("Cannot create a new file named after %1 in %2.").arg(baseName + suffix, folder));
}
