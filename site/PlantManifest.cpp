#include "site/PlantManifest.h"

#include "data/OwnerOnlyFiles.h"
#include "data/QvErrors.h"

namespace {
const QString Header = QStringLiteral("RecordType\tKind\tReason\tNumbers\tGroup");
}

TPlantManifest::TPlantManifest(const QString& fileName) : FFile(fileName) {
    OpenOwnerOnly(FFile, QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);
    FStream.setDevice(&FFile);
    FStream << Header << u'\n';
}

void TPlantManifest::Write(std::vector<TPlantedGroup> lines) {
    ++FGroups;
    for (TPlantedGroup& line : lines) {
        line.Group = FGroups;
        ++FCounts[line.RecordType][line.Kind];
        FStream << line.RecordType << u'\t' << line.Kind << u'\t' << line.Reason << u'\t'
                << line.Numbers.join(u',') << u'\t' << line.Group << u'\n';
    }
}

bool SameRecordKind(const QString& kind) {
    return kind != BiometricConflictKind && kind != LookAlikesKind;
}

void TPlantManifest::Close() {
    FStream.flush();
    if (FFile.error() != QFileDevice::NoError)
        throw EQvError(QStringLiteral("Cannot write %1: %2").arg(FFile.fileName(), FFile.errorString()));
    FFile.close();
}

std::vector<TPlantedGroup> ReadPlantManifest(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw EQvError(QStringLiteral("Cannot read %1: %2").arg(fileName, file.errorString()));
    std::vector<TPlantedGroup> groups;
    QTextStream stream(&file);
    if (stream.readLine() != Header)
        throw EQvError(QStringLiteral("%1 is not a list of planted duplicates.").arg(fileName));
    while (!stream.atEnd()) {
        const QStringList fields = stream.readLine().split(u'\t');
        bool numbered = false;
        const qint64 group = fields.size() == 5 ? fields[4].toLongLong(&numbered) : 0;
        if (!numbered)
            throw EQvError(QStringLiteral("%1 has a malformed line.").arg(fileName));
        groups.push_back({fields[0], fields[1], fields[2], fields[3].split(u',', Qt::SkipEmptyParts), group});
    }
    return groups;
}
