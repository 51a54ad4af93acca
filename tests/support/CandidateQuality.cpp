#include "tests/support/CandidateQuality.h"

#include <set>

namespace {

using TPair = std::pair<QString, QString>;

TPair Ordered(const QString& a, const QString& b) {
    return a < b ? TPair(a, b) : TPair(b, a);
}

void AddPairs(const QStringList& numbers, std::map<TPair, QString>& pairs, const QString& reason) {
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        for (qsizetype j = i + 1; j < numbers.size(); ++j)
            pairs.emplace(Ordered(numbers[i], numbers[j]), reason);
    }
}

}  // namespace

TCandidateQuality MeasureCandidates(const std::vector<TPlantedGroup>& planted, const QString& recordType,
                                    const std::vector<TCandidatePair>& candidates) {
    std::map<qint64, QStringList> sameRecords;
    std::map<qint64, QString> reasons;
    std::map<TPair, QString> truth;
    std::map<TPair, QString> exact;
    std::map<TPair, QString> lookAlikes;
    std::map<TPair, QString> conflicts;
    for (const TPlantedGroup& line : planted) {
        if (line.RecordType != recordType)
            continue;
        if (SameRecordKind(line.Kind))
            sameRecords[line.Group] += line.Numbers;
        reasons[line.Group] = line.Reason;
        if (line.Kind == DuplicatesKind)
            AddPairs(line.Numbers, exact, line.Reason);
        if (line.Kind == LookAlikesKind)
            AddPairs(line.Numbers, lookAlikes, line.Reason);
        if (line.Kind == BiometricConflictKind)
            AddPairs(line.Numbers, conflicts, line.Reason);
    }
    for (const auto& [group, numbers] : sameRecords)
        AddPairs(numbers, truth, reasons[group]);

    TCandidateQuality quality;
    quality.Candidates = candidates.size();
    quality.TruePairs = truth.size();
    std::set<TPair> offered;
    for (const TCandidatePair& candidate : candidates) {
        const TPair pair = Ordered(candidate.First, candidate.Second);
        offered.insert(pair);
        const QString text = pair.first + u' ' + pair.second;
        if (truth.contains(pair))
            ++quality.Found;
        else if (lookAlikes.contains(pair))
            quality.LookAlikesFound.append(text);
        else if (conflicts.contains(pair))
            ++quality.BiometricConflictsFound;
        else
            quality.OthersFound.append(text);
    }
    for (const auto& [pair, reason] : truth) {
        if (!offered.contains(pair))
            ++quality.MissedByReason[reason];
    }
    for (const auto& [pair, reason] : exact) {
        if (!offered.contains(pair))
            quality.ExactMissed.append(pair.first + u' ' + pair.second);
    }
    quality.Precision = candidates.empty() ? 0 : double(quality.Found) / double(candidates.size());
    quality.Recall = truth.empty() ? 0 : double(quality.Found) / double(truth.size());
    quality.F1 = quality.Precision + quality.Recall > 0
                     ? 2 * quality.Precision * quality.Recall / (quality.Precision + quality.Recall)
                     : 0;
    return quality;
}
