#pragma once
// The weights of the field comparisons, estimated from the records themselves without any
// labelled pairs: the compared pairs are a mixture of matches and non-matches, and
// expectation–maximisation finds for each field and level the chance of that level among
// matches (m), with the share of matches among the pairs. The chance of each level among
// non-matches (u) is how unrelated pairs of records compare: among the compared pairs it is
// biased (pairs blocked by date of birth all agree on it). A level's weight is log2(m / u);
// the weights of a pair and the prior (the share of matches among all pairs of records)
// add up to its evidence.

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
    // Estimates the model from how often each pattern occurred among the compared pairs;
    // unrelated[field][level] is the chance of each level among unrelated pairs, allPairs the
    // number of pairs of all records.
    static TMatchModel Estimate(const std::vector<TMatchField>& fields, const TPatternCounts& counts,
                                const std::vector<std::vector<double>>& unrelated, double allPairs);

    double Weight(int field, int level) const;
    // The evidence before any field is compared: log2 of the odds of a match among all pairs.
    double PriorWeight() const;
    // The chance of a match for the evidence of a pair (its prior and field weights added).
    static double Probability(double evidence);

    const std::vector<TFieldModel>& Fields() const { return FFields; }
    // The share of matches among the compared pairs, and among all pairs.
    double MatchShare() const { return FMatchShare; }
    double PriorShare() const { return FPriorShare; }
    quint64 Pairs() const { return FPairs; }
    int Iterations() const { return FIterations; }
    // The model as a table for review: each field's levels with m, u and weight.
    QString Description() const;

private:
    std::vector<TFieldModel> FFields;
    double FMatchShare = 0;
    double FPriorShare = 0;
    quint64 FPairs = 0;
    int FIterations = 0;
};
