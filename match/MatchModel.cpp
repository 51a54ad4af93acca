#include "match/MatchModel.h"

#include <cmath>

namespace {

constexpr int MaxIterations = 500;
constexpr double Converged = 1e-9;
// Half a pair added to each level's count, so that a level never seen keeps a finite weight.
constexpr double Smoothing = 0.5;

struct TObservedPattern {
    std::vector<int> Levels;
    double Count;
};

std::vector<TObservedPattern> Observed(const TPatternCounts& counts, size_t fields) {
    std::vector<TObservedPattern> patterns;
    for (const auto& [pattern, count] : counts) {
        TObservedPattern observed{{}, static_cast<double>(count)};
        for (size_t f = 0; f < fields; ++f)
            observed.Levels.push_back(TPairComparer::Level(pattern, static_cast<int>(f)));
        patterns.push_back(std::move(observed));
    }
    return patterns;
}

}  // namespace

TMatchModel TMatchModel::Estimate(const std::vector<TMatchField>& fields, const TPatternCounts& counts,
                                  const std::vector<std::vector<double>>& unrelated, double allPairs) {
    TMatchModel model;
    for (size_t f = 0; f < fields.size(); ++f) {
        const size_t levels = static_cast<size_t>(LevelNames(fields[f].Comparison).size());
        std::vector<double> m(levels);
        for (size_t level = 0; level < levels; ++level)
            m[level] = level == 0 ? 0.9 : 0.1 / static_cast<double>(levels - 1);
        model.FFields.push_back(
            {fields[f].Name, fields[f].Comparison, fields[f].FrequencyAdjusted, m, unrelated[f]});
    }
    const std::vector<TObservedPattern> patterns = Observed(counts, fields.size());
    for (const TObservedPattern& pattern : patterns)
        model.FPairs += static_cast<quint64>(pattern.Count);
    if (patterns.empty())
        return model;
    // Among the compared pairs the non-matches' levels are estimated along with the matches'.
    std::vector<std::vector<double>> blockedU = unrelated;
    double share = 0.1;
    std::vector<double> matchChance(patterns.size());
    for (model.FIterations = 1; model.FIterations <= MaxIterations; ++model.FIterations) {
        // Expectation: the chance that the pairs of each pattern are matches.
        double matches = 0;
        double total = 0;
        for (size_t p = 0; p < patterns.size(); ++p) {
            double logM = std::log(share);
            double logU = std::log(1 - share);
            for (size_t f = 0; f < model.FFields.size(); ++f) {
                const int level = patterns[p].Levels[f];
                if (level == MissingLevel)
                    continue;
                logM += std::log(model.FFields[f].M[static_cast<size_t>(level)]);
                logU += std::log(blockedU[f][static_cast<size_t>(level)]);
            }
            matchChance[p] = 1 / (1 + std::exp(logU - logM));
            matches += matchChance[p] * patterns[p].Count;
            total += patterns[p].Count;
        }
        // Maximisation: the chances of each level among the matches and the non-matches.
        double change = std::abs(matches / total - share);
        share = std::clamp(matches / total, 1e-9, 1 - 1e-9);
        for (size_t f = 0; f < model.FFields.size(); ++f) {
            TFieldModel& field = model.FFields[f];
            std::vector<double> m(field.M.size(), Smoothing);
            std::vector<double> u(field.U.size(), Smoothing);
            for (size_t p = 0; p < patterns.size(); ++p) {
                const int level = patterns[p].Levels[f];
                if (level == MissingLevel)
                    continue;
                m[static_cast<size_t>(level)] += matchChance[p] * patterns[p].Count;
                u[static_cast<size_t>(level)] += (1 - matchChance[p]) * patterns[p].Count;
            }
            double sumM = 0;
            double sumU = 0;
            for (size_t level = 0; level < m.size(); ++level) {
                sumM += m[level];
                sumU += u[level];
            }
            for (size_t level = 0; level < m.size(); ++level) {
                change = std::max({change, std::abs(m[level] / sumM - field.M[level]),
                                   std::abs(u[level] / sumU - blockedU[f][level])});
                field.M[level] = m[level] / sumM;
                blockedU[f][level] = u[level] / sumU;
            }
        }
        if (change < Converged)
            break;
    }
    model.FMatchShare = share;
    model.FPriorShare =
        std::clamp(share * static_cast<double>(model.FPairs) / std::max(allPairs, 1.0), 1e-15, 0.5);
    return model;
}

double TMatchModel::Weight(int field, int level) const {
    if (level == MissingLevel)
        return 0;
    const TFieldModel& f = FFields[static_cast<size_t>(field)];
    return std::log2(f.M[static_cast<size_t>(level)] / f.U[static_cast<size_t>(level)]);
}

double TMatchModel::PriorWeight() const {
    return FPriorShare <= 0 ? -64 : std::log2(FPriorShare / (1 - FPriorShare));
}

double TMatchModel::Probability(double evidence) {
    return 1 / (1 + std::exp2(-evidence));
}

QString TMatchModel::Description() const {
    QString text =
        QStringLiteral("%1 compared pairs, %2 % of them matches (prior weight %3), %4 iterations\n")
            .arg(FPairs)
            .arg(100 * FMatchShare, 0, 'f', 3)
            .arg(PriorWeight(), 0, 'f', 2)
            .arg(FIterations);
    text += QStringLiteral("field\tcomparison\tlevel\tm\tu\tweight\n");
    for (int f = 0; f < static_cast<int>(FFields.size()); ++f) {
        const TFieldModel& field = FFields[static_cast<size_t>(f)];
        const QStringList& levels = LevelNames(field.Comparison);
        for (int level = 0; level < levels.size(); ++level) {
            text +=
                QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\n")
                    .arg(field.Name,
                         ComparisonName(field.Comparison) +
                             (field.FrequencyAdjusted ? QStringLiteral(", frequency-adjusted") : QString()),
                         levels[level])
                    .arg(field.M[static_cast<size_t>(level)], 0, 'g', 4)
                    .arg(field.U[static_cast<size_t>(level)], 0, 'g', 4)
                    .arg(Weight(f, level), 0, 'f', 2);
        }
    }
    return text;
}
