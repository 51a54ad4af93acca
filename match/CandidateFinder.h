#pragma once
// Finds the records of one type that are probably the same: reads the records, compares
// the pairs that share a blocking key on worker threads, estimates the model's weights from
// those pairs, and scores each pair as the chance that it is a match. The desktop program
// and the zudaruvu-merge tool share it; it needs no window.
//
//   TCandidateFinder finder(session, *MatchSchemaOf("Names"), options);
//   for (const TCandidatePair& pair : finder.Pairs()) ...

#include "match/Blocking.h"
#include "match/MatchModel.h"

#include <set>

// A pair of records (their numbers) that the caller knows are different records.
using TRecordPair = std::pair<QString, QString>;

struct TCandidateOptions {
    // Pairs below this chance of a match are not candidates.
    double Threshold = 0.99;
    // Pairs never offered, in either order; a group never holds both records of one.
    std::set<TRecordPair> Excluded;
    // Worker threads comparing pairs; 0 for one per processor.
    int Threads = 0;
    // Blocks of more records than this are not compared.
    qint32 MaxBlockSize = 1000;
    TMatchProgress Progress;
    // Set from another thread to stop the work with EMatchCanceled.
    const std::atomic<bool>* Cancel = nullptr;
};

struct TCandidatePair {
    QString First;
    QString Second;
    double Score = 0;
};

struct TCandidateGroup {
    QStringList Numbers;  // in the order of the records' numbers
    double Score = 0;     // of the group's best pair
};

struct TFieldContribution {
    QString Field;
    QString First;  // the values as compared
    QString Second;
    QString Level;  // empty where a record lacks the field
    double Weight = 0;
};

struct TPairExplanation {
    QString First;
    QString Second;
    QStringList SharedKeys;  // empty: the finder never compares the pair
    bool Swapped = false;    // the swappable fields agreed crosswise
    double PriorWeight = 0;
    std::vector<TFieldContribution> Fields;
    double Evidence = 0;  // prior and field weights added
    double Score = 0;
};

struct TCandidateStatistics {
    qint32 Records = 0;
    size_t Blocks = 0;
    qint64 OversizedBlocks = 0;
    quint64 ComparedPairs = 0;
};

class TCandidateFinder {
public:
    // Does all the work: fails with EQvError or EDatabaseError, or EMatchCanceled.
    TCandidateFinder(TSqlSession& session, TMatchSchema schema, TCandidateOptions options);
    TCandidateFinder(const TCandidateFinder&) = delete;
    TCandidateFinder& operator=(const TCandidateFinder&) = delete;

    // The pairs at or above the threshold, best first, excluded pairs left out.
    const std::vector<TCandidatePair>& Pairs() const { return FPairs; }
    // The records joined by candidate pairs, best pair first (best score first), joined
    // best pair first so that no group holds an excluded pair.
    std::vector<TCandidateGroup> Groups() const;
    // Each field's part in the score of two records; fails with EQvError for an unknown number.
    TPairExplanation Explain(const QString& first, const QString& second) const;

    const TMatchModel& Model() const { return FModel; }
    const TMatchSchema& Schema() const { return FSchema; }
    const TCandidateStatistics& Statistics() const { return FStatistics; }

private:
    struct TScoredPair {
        qint32 First;
        qint32 Second;
        double Score;
    };

    // The weight of a field's level for two records, with the adjustment for the frequency of an equal value.
    double FieldWeight(int field, int level, qint32 a) const;
    double Evidence(TPattern pattern, qint32 a) const;
    // Runs work(block, local) for every block on the worker threads, each with a local of
    // its own, reporting progress under caption; answers the locals.
    template <typename TLocal, typename TWork>
    std::vector<TLocal> ForEachBlock(const QString& caption, const TWork& work);
    void CountPatterns();
    // The chance of each level of each field among unrelated records: of equal values from
    // the values' frequencies, of the other levels from pairs of records drawn at random.
    std::vector<std::vector<double>> UnrelatedLevels() const;
    void ScorePairs();
    void CheckCanceled() const;

    TMatchSchema FSchema;
    TCandidateOptions FOptions;
    TMatchRecords FRecords;
    TPairComparer FComparer;
    TBlocks FBlocks;
    TPatternCounts FCounts;
    TMatchModel FModel;
    std::vector<TScoredPair> FScored;
    std::vector<TCandidatePair> FPairs;
    TCandidateStatistics FStatistics;
};
