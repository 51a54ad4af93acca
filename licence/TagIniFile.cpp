#include "licence/TagIniFile.h"

#include <QFile>
#include <QFileInfo>

std::optional<TTagIniFile> TTagIniFile::Open(const QString& fileName) {
    TTagIniFile ini;
    if (!QFileInfo::exists(fileName)) {
        return ini;
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QString section;
    const QString text = QString::fromUtf8(file.readAll());
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.sliced(1, line.size() - 2).trimmed().toString().toCaseFolded();
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0) {
            const QString key = line.first(equals).trimmed().toString().toCaseFolded();
            ini.FValues.try_emplace({section, key}, line.sliced(equals + 1).trimmed().toString());
        }
    }
    return ini;
}

QString TTagIniFile::ReadString(const QString& section, const QString& key,
                                const QString& defaultValue) const {
    const auto found = FValues.find({section.toCaseFolded(), key.toCaseFolded()});
    return found == FValues.end() ? defaultValue : found->second;
}
