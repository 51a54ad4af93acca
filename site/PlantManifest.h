#pragma once
// The list of the duplicate groups and near-misses that the seed planted, written beside
// the site as planted-duplicates.tsv, so that tests and measurements know what the
// duplicates queries must find. One line per group:
//   RecordType <tab> Kind <tab> Reason <tab> Number,Number,...
// with the numbers in the order the records were created.

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <map>
#include <vector>

inline const QString PlantManifestFileName = QStringLiteral("planted-duplicates.tsv");

// Records that agree on every compare field of their type: one group of the duplicates query.
inline const QString DuplicatesKind = QStringLiteral("Duplicates");
// Persons that the duplicates query groups but whose fingerprints belong to different people.
inline const QString BiometricConflictKind = QStringLiteral("BiometricConflict");
// Records that the duplicates query groups, but not while an automatic merge runs.
inline const QString AutoNearMissKind = QStringLiteral("AutoNearMiss");
// Records that nearly agree and must never be grouped.
inline const QString NearMissKind = QStringLiteral("NearMiss");

struct TPlantedGroup {
    QString RecordType;  // "MNI", "MBI", "MVI" or "MHI"
    QString Kind;
    QString Reason;
    QStringList Numbers;
};

class TPlantManifest {
public:
    // Fails with EQvError when the file cannot be written.
    explicit TPlantManifest(const QString& fileName);
    void Write(const TPlantedGroup& group);
    void Close();
    // Groups written per record type and kind.
    const std::map<QString, std::map<QString, int>>& Counts() const { return FCounts; }

private:
    QFile FFile;
    QTextStream FStream;
    std::map<QString, std::map<QString, int>> FCounts;
};

std::vector<TPlantedGroup> ReadPlantManifest(const QString& fileName);
