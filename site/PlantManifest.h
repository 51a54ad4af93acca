#pragma once
// The list of the duplicate groups and near-misses that the seed planted, written beside
// the site as planted-duplicates.tsv, so that tests and measurements know what the
// duplicates queries must find. One line per kind of member of a planted group:
//   RecordType <tab> Kind <tab> Reason <tab> Number,Number,... <tab> Group
// with the numbers in the order the records were created; the lines of one planted group
// share its Group number. The members of a group are one record entered several times,
// except those of the kinds BiometricConflict and LookAlikes, which are different records.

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
// The same record entered again with a slip in a compare field: the duplicates query cannot
// group them, the candidate finder should find them.
inline const QString NearDuplicatesKind = QStringLiteral("NearDuplicates");
// Different records that look alike (twins, father and son): never candidates.
inline const QString LookAlikesKind = QStringLiteral("LookAlikes");

struct TPlantedGroup {
    QString RecordType;  // "MNI", "MBI", "MVI" or "MHI"
    QString Kind;
    QString Reason;
    QStringList Numbers;
    qint64 Group = 0;
};

class TPlantManifest {
public:
    // Fails with EQvError when the file cannot be written.
    explicit TPlantManifest(const QString& fileName);
    // Writes the lines of one planted group, giving them its group number.
    void Write(std::vector<TPlantedGroup> lines);
    void Close();
    // Groups written per record type and kind.
    const std::map<QString, std::map<QString, int>>& Counts() const { return FCounts; }

private:
    QFile FFile;
    QTextStream FStream;
    std::map<QString, std::map<QString, int>> FCounts;
    qint64 FGroups = 0;
};

// Whether records of this kind of a planted group are one record entered several times.
bool SameRecordKind(const QString& kind);

std::vector<TPlantedGroup> ReadPlantManifest(const QString& fileName);
