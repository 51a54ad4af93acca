#pragma once
// The weights of the field comparisons, estimated from the records themselves without any
// labelled pairs: the compared pairs are a mixture of matches and non-matches, and
// expectation–maximisation finds for each field and level the chance of that level among
// matches (m) and among non-matches (u), with the share of matches among the pairs. A
// level's weight is log2(m / u); the weights of a pair add up to its evidence.

#include "match/MatchSchema.h"
#include "match/PairComparer.h"

#include <unordered_map>

using TPatternCounts = std::unordered_map<TPattern, quint64>;

struct TFieldModel {
    QString Name;
    TComparison Comparison;
    bool FrequencyAdjusted = false;
    std::vector<double> M;  // per level
    std::vector<double> U;
};

class TMatchModel {
public:
    // Estimates the model from how often each pattern occurred among the compared pairs,
    // starting from non-matches that compare as the random pairs of unrelated did.
    static TMatchModel Estimate(const std::vector<TMatchField>& fields, const TPatternCounts& counts,
                                const TPatternCounts& unrelated);

    double Weight(int field, int level) const;
    // The evidence before any field is compared: log2 of the odds of a match among compared pairs.
    double PriorWeight() const;
    // The chance of a match for the evidence of a pair (its prior and field weights added).
    static double Probability(double evidence);

    const std::vector<TFieldModel>& Fields() const { return FFields; }
    double MatchShare() const { return FMatchShare; }
    quint64 Pairs() const { return FPairs; }
    int Iterations() const { return FIterations; }
    // The model as a table for review: each field's levels with m, u and weight.
    QString Description() const;

private:
    std::vector<TFieldModel> FFields;
    double FMatchShare = 0;
    quint64 FPairs = 0;
    int FIterations = 0;
};
