#pragma once
// How well candidate pairs find the planted truth of a generated site: the members of a
// planted group are one record entered several times, except look-alikes and biometric
// conflicts, which are different records.

#include "match/CandidateFinder.h"
#include "site/PlantManifest.h"

#include <map>

struct TCandidateQuality {
    size_t Candidates = 0;
    size_t TruePairs = 0;
    size_t Found = 0;  // true pairs among the candidates
    double Precision = 0;
    double Recall = 0;
    double F1 = 0;
    QStringList ExactMissed;      // pairs of a Duplicates line that are not candidates
    QStringList LookAlikesFound;  // look-alike pairs among the candidates
    QStringList OthersFound;      // candidates that are no planted pair at all
    size_t BiometricConflictsFound = 0;
    std::map<QString, int> MissedByReason;
};

TCandidateQuality MeasureCandidates(const std::vector<TPlantedGroup>& planted, const QString& recordType,
                                    const std::vector<TCandidatePair>& candidates);
