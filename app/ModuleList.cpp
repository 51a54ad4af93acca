#include "app/ModuleList.h"

#include "app/VersionInfo.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {

constexpr int MaxModuleNameLength = 256;
// address, permissions, offset, device and inode come before the path.
constexpr int FieldsBeforePath = 5;

}  // namespace

std::vector<TLoadedModule> LoadedModules() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    return ParseProcessMaps(maps.readAll());
}

std::vector<TLoadedModule> ParseProcessMaps(const QByteArray& maps) {
    std::vector<TLoadedModule> modules;
    QSet<QString> seen;
    for (const QByteArray& line : maps.split('\n')) {
        // The path is the rest of the line after the fifth field, and may hold blanks.
        qsizetype position = 0;
        QByteArray permissions;
        for (int field = 0; field < FieldsBeforePath && position < line.size(); ++field) {
            const qsizetype end = line.indexOf(' ', position);
            if (field == 1)
                permissions = line.mid(position, end - position);
            position = end < 0 ? line.size() : end + 1;
            while (position < line.size() && line[position] == ' ')
                ++position;
        }
        const QString path = QString::fromUtf8(line.mid(position));
        if (permissions.size() < 3 || permissions[2] != 'x' || !path.startsWith(u'/') || seen.contains(path))
            continue;
        seen.insert(path);
        modules.push_back({QFileInfo(path).fileName().left(MaxModuleNameLength), path});
    }
    return modules;
}

QString ModuleVersion(const QString& path) {
    const TQvVersionInfo info(path);
    if (info.HasVersionData())
        return info.Value(VersionFieldName(TQvVersionInfo::FileVersion), QString());
    const QString name = QFileInfo(path).fileName();
    const qsizetype suffix = name.indexOf(QStringLiteral(".so."));
    return suffix < 0 ? QString() : name.mid(suffix + 4);
}
