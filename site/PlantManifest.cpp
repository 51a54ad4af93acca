#include "site/PlantManifest.h"

#include "data/OwnerOnlyFiles.h"
#include "data/QvErrors.h"

namespace {
const QString Header = QStringLiteral("RecordType\tKind\tReason\tNumbers");
}

TPlantManifest::TPlantManifest(const QString& fileName) : FFile(fileName) {
    OpenOwnerOnly(FFile, QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);
    FStream.setDevice(&FFile);
    FStream << Header << u'\n';
}

void TPlantManifest::Write(const TPlantedGroup& group) {
    ++FCounts[group.RecordType][group.Kind];
    FStream << group.RecordType << u'\t' << group.Kind << u'\t' << group.Reason << u'\t'
            << group.Numbers.join(u',') << u'\n';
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
        if (fields.size() != 4)
            throw EQvError(QStringLiteral("%1 has a malformed line.").arg(fileName));
        groups.push_back({fields[0], fields[1], fields[2], fields[3].split(u',', Qt::SkipEmptyParts)});
    }
    return groups;
}
