#include "data/SystemFacts.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

QString ComputerName() {
    return QSysInfo::machineHostName();
}

// Looked up once: the user database may be a directory service far away.
QString OsUserName() {
    static const QString name = [] {
        if (const passwd* entry = ::getpwuid(::geteuid()))
            return QString::fromLocal8Bit(entry->pw_name);
        return qEnvironmentVariable("USER");
    }();
    return name;
}

QString ProgramFileName() {
    const QString path = QCoreApplication::instance()
                             ? QCoreApplication::applicationFilePath()
                             : QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return QFileInfo(path).fileName();
}

QString ProgramVersion() {
    return QStringLiteral(ZUD_PROGRAM_VERSION);
}
