#include "match/CandidateFinder.h"

#include "data/QvErrors.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <map>
#include <numeric>
#include <random>
#include <thread>

namespace {

const QString ComparingText = QStringLiteral("Comparing pairs for the model");
const QString ScoringText = QStringLiteral("Scoring pairs");
// Blocks a worker takes at a time.
constexpr size_t BlocksPerTake = 64;
// Random pairs that show how unrelated records compare.
constexpr int UnrelatedPairs = 100000;
// The most that the frequency of a value moves the weight of agreeing on it, in bits: the
// frequencies of the site's own values are only an estimate for rare ones.
constexpr double MaxFrequencyAdjustment = 4;

}  // namespace

TCandidateFinder::TCandidateFinder(TSqlSession& session, TMatchSchema schema, TCandidateOptions options)
    : FSchema(std::move(schema)),
      FOptions(std::move(options)),
      FRecords(TMatchRecords::Read(session, FSchema, FOptions.Progress, FOptions.Cancel)),
      FComparer(FSchema, FRecords),
      FBlocks(FSchema, FRecords, FOptions.MaxBlockSize) {
    FStatistics.Records = FRecords.Count();
    FStatistics.Blocks = FBlocks.Count();
    FStatistics.OversizedBlocks = FBlocks.OversizedBlocks();
    CheckCanceled();
    CountPatterns();
    const double records = FRecords.Count();
    FModel = TMatchModel::Estimate(FSchema.Fields, FCounts, UnrelatedLevels(), records * (records - 1) / 2);
    ScorePairs();
}

void TCandidateFinder::CheckCanceled() const {
    if (FOptions.Cancel && FOptions.Cancel->load(std::memory_order_relaxed))
        throw EMatchCanceled();
}

template <typename TLocal, typename TWork>
std::vector<TLocal> TCandidateFinder::ForEachBlock(const QString& caption, const TWork& work) {
    const unsigned threads = FOptions.Threads > 0 ? static_cast<unsigned>(FOptions.Threads)
                                                  : std::max(1u, std::thread::hardware_concurrency());
    std::atomic<size_t> next{0};
    std::atomic<quint64> blocksDone{0};
    std::vector<TLocal> locals(threads);
    std::vector<std::future<void>> workers;
    for (unsigned t = 0; t < threads; ++t) {
        workers.push_back(std::async(std::launch::async, [&, t] {
            for (size_t first = next.fetch_add(BlocksPerTake); first < FBlocks.Count();
                 first = next.fetch_add(BlocksPerTake)) {
                if (FOptions.Cancel && FOptions.Cancel->load(std::memory_order_relaxed))
                    return;
                const size_t last = std::min(first + BlocksPerTake, FBlocks.Count());
                for (size_t block = first; block < last; ++block)
                    work(block, locals[t]);
                blocksDone.fetch_add(last - first, std::memory_order_relaxed);
            }
        }));
    }
    for (std::future<void>& worker : workers) {
        while (worker.wait_for(std::chrono::milliseconds(250)) != std::future_status::ready) {
            if (FOptions.Progress)
                FOptions.Progress(caption, static_cast<qint64>(blocksDone.load()));
        }
        worker.get();
    }
    CheckCanceled();
    return locals;
}

void TCandidateFinder::CountPatterns() {
    struct TLocal {
        TPatternCounts Counts;
        quint64 Pairs = 0;
    };
    const auto locals = ForEachBlock<TLocal>(ComparingText, [this](size_t block, TLocal& local) {
        FBlocks.ForEachPair(block, [&](qint32 a, qint32 b) {
            ++local.Counts[FComparer.Compare(a, b)];
            ++local.Pairs;
        });
    });
    for (const TLocal& local : locals) {
        for (const auto& [pattern, count] : local.Counts)
            FCounts[pattern] += count;
        FStatistics.ComparedPairs += local.Pairs;
    }
}

std::vector<std::vector<double>> TCandidateFinder::UnrelatedLevels() const {
    std::vector<std::vector<double>> seen;
    for (const TMatchField& field : FSchema.Fields)
        seen.emplace_back(static_cast<size_t>(LevelNames(field.Comparison).size()), 0.5);
    std::mt19937_64 random(static_cast<quint64>(FRecords.Count()));
    std::uniform_int_distribution<qint32> record(0, std::max(FRecords.Count() - 1, 0));
    for (int i = 0; i < UnrelatedPairs && FRecords.Count() > 1; ++i) {
        const qint32 a = record(random);
        const qint32 b = record(random);
        if (a == b)
            continue;
        const TPattern pattern = FComparer.Compare(a, b);
        for (size_t f = 0; f < seen.size(); ++f) {
            const int level = TPairComparer::Level(pattern, static_cast<int>(f));
            if (level != MissingLevel)
                seen[f][static_cast<size_t>(level)] += 1;
        }
    }
    for (size_t f = 0; f < seen.size(); ++f) {
        std::vector<double>& levels = seen[f];
        const TMatchColumn& column = FComparer.Column(static_cast<int>(f));
        // Equal values of a field with one value a record are as likely as their frequencies say.
        const double equal = column.Comparison == TComparison::Shared
                                 ? levels[0] / std::accumulate(levels.begin(), levels.end(), 0.0)
                                 : std::max(column.Coincidence(), 1e-9);
        const double others = std::accumulate(levels.begin() + 1, levels.end(), 0.0);
        for (size_t level = 1; level < levels.size(); ++level)
            levels[level] *= (1 - equal) / others;
        levels[0] = equal;
    }
    return seen;
}

double TCandidateFinder::FieldWeight(int field, int level, qint32 a) const {
    double weight = FModel.Weight(field, level);
    const TMatchField& schemaField = FSchema.Fields[static_cast<size_t>(field)];
    if (level != 0 || !schemaField.FrequencyAdjusted)
        return weight;
    // Agreeing on a common value says less than agreeing on a rare one.
    const TMatchColumn& column = FComparer.Column(field);
    const auto values = column.ValuesOf(a);
    if (values.empty() || column.Share(values[0]) <= 0)
        return weight;
    const double adjustment = std::log2(column.Coincidence() / column.Share(values[0]));
    return weight + std::clamp(adjustment, -MaxFrequencyAdjustment, MaxFrequencyAdjustment);
}

double TCandidateFinder::Evidence(TPattern pattern, qint32 a) const {
    double evidence = FModel.PriorWeight();
    for (int field = 0; field < FComparer.FieldCount(); ++field)
        evidence += FieldWeight(field, TPairComparer::Level(pattern, field), a);
    return evidence;
}

void TCandidateFinder::ScorePairs() {
    std::set<std::pair<qint32, qint32>> excluded;
    for (const auto& [first, second] : FOptions.Excluded) {
        const qint32 a = FRecords.IndexOf(first);
        const qint32 b = FRecords.IndexOf(second);
        if (a >= 0 && b >= 0)
            excluded.emplace(std::min(a, b), std::max(a, b));
    }
    const double threshold = FOptions.Threshold;
    const auto locals = ForEachBlock<std::vector<TScoredPair>>(
        ScoringText, [&](size_t block, std::vector<TScoredPair>& local) {
            FBlocks.ForEachPair(block, [&](qint32 a, qint32 b) {
                const double score = TMatchModel::Probability(Evidence(FComparer.Compare(a, b), a));
                if (score >= threshold && !excluded.contains({a, b}))
                    local.push_back({a, b, score});
            });
        });
    for (const auto& local : locals)
        FScored.insert(FScored.end(), local.begin(), local.end());
    std::sort(FScored.begin(), FScored.end(), [this](const TScoredPair& x, const TScoredPair& y) {
        if (x.Score != y.Score)
            return x.Score > y.Score;
        return std::pair(FRecords.Number(x.First), FRecords.Number(x.Second)) <
               std::pair(FRecords.Number(y.First), FRecords.Number(y.Second));
    });
    for (const TScoredPair& pair : FScored) {
        const QString& a = FRecords.Number(pair.First);
        const QString& b = FRecords.Number(pair.Second);
        FPairs.push_back({std::min(a, b), std::max(a, b), pair.Score});
    }
}

std::vector<TCandidateGroup> TCandidateFinder::Groups() const {
    // Records joined pair by pair, best first; two groups stay apart when an excluded pair
    // would join them.
    std::map<qint32, std::vector<qint32>> excludedWith;
    for (const auto& [first, second] : FOptions.Excluded) {
        const qint32 a = FRecords.IndexOf(first);
        const qint32 b = FRecords.IndexOf(second);
        if (a >= 0 && b >= 0) {
            excludedWith[a].push_back(b);
            excludedWith[b].push_back(a);
        }
    }
    std::map<qint32, qint32> groupOf;  // record -> its group's first record
    std::map<qint32, std::vector<qint32>> members;
    std::map<qint32, double> scores;
    const auto group = [&](qint32 record) {
        if (!groupOf.contains(record)) {
            groupOf[record] = record;
            members[record] = {record};
        }
        return groupOf[record];
    };
    for (const TScoredPair& pair : FScored) {
        qint32 a = group(pair.First);
        qint32 b = group(pair.Second);
        if (a == b)
            continue;
        if (members[a].size() < members[b].size())
            std::swap(a, b);
        const bool kept = std::any_of(members[b].begin(), members[b].end(), [&](qint32 record) {
            const auto apart = excludedWith.find(record);
            return apart != excludedWith.end() &&
                   std::any_of(apart->second.begin(), apart->second.end(), [&](qint32 other) {
                       const auto found = groupOf.find(other);
                       return found != groupOf.end() && found->second == a;
                   });
        });
        if (kept)
            continue;
        scores[a] = std::max({scores[a], scores[b], pair.Score});
        for (const qint32 record : members[b]) {
            groupOf[record] = a;
            members[a].push_back(record);
        }
        members.erase(b);
        scores.erase(b);
    }
    std::vector<TCandidateGroup> groups;
    for (const auto& [first, records] : members) {
        if (records.size() < 2)
            continue;
        TCandidateGroup candidate;
        for (const qint32 record : records)
            candidate.Numbers.append(FRecords.Number(record));
        candidate.Numbers.sort();
        candidate.Score = scores[first];
        groups.push_back(std::move(candidate));
    }
    std::stable_sort(groups.begin(), groups.end(), [](const TCandidateGroup& x, const TCandidateGroup& y) {
        return x.Score != y.Score ? x.Score > y.Score : x.Numbers.first() < y.Numbers.first();
    });
    return groups;
}

TPairExplanation TCandidateFinder::Explain(const QString& first, const QString& second) const {
    const qint32 a = FRecords.IndexOf(first);
    const qint32 b = FRecords.IndexOf(second);
    for (const auto& [number, index] : {std::pair(first, a), std::pair(second, b)}) {
        if (index < 0)
            throw EQvError(QStringLiteral("Record not found: %1").arg(number));
    }
    TPairExplanation explanation;
    explanation.First = FRecords.Number(a);
    explanation.Second = FRecords.Number(b);
    explanation.SharedKeys = FBlocks.SharedKeys(a, b);
    const TPattern pattern = FComparer.Compare(a, b, &explanation.Swapped);
    explanation.PriorWeight = FModel.PriorWeight();
    explanation.Evidence = Evidence(pattern, a);
    explanation.Score = TMatchModel::Probability(explanation.Evidence);
    for (int field = 0; field < FComparer.FieldCount(); ++field) {
        const int level = TPairComparer::Level(pattern, field);
        const TMatchField& schemaField = FSchema.Fields[static_cast<size_t>(field)];
        explanation.Fields.push_back(
            {schemaField.Name, FComparer.Text(field, a), FComparer.Text(field, b),
             level == MissingLevel ? QString() : LevelNames(schemaField.Comparison)[level],
             FieldWeight(field, level, a)});
    }
    return explanation;
}
