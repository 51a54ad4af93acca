// The model learns m and u of each level and the share of matches from unlabelled pairs.

#include "match/MatchModel.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

TPattern PatternOf(const std::vector<int>& levels) {
    TPattern pattern = 0;
    for (size_t f = 0; f < levels.size(); ++f)
        pattern |= static_cast<TPattern>(levels[f] == MissingLevel ? 0xF : levels[f]) << (4 * f);
    return pattern;
}

TEST(MatchModelTest, ExpectationMaximisationRecoversTheMixture) {
    // Three agree/disagree fields; a fifth of the pairs are matches.
    const double share = 0.2;
    const double m[] = {0.95, 0.9, 0.85};
    const double u[] = {0.1, 0.2, 0.05};
    TPatternCounts counts;
    for (int pattern = 0; pattern < 8; ++pattern) {
        double matches = share;
        double others = 1 - share;
        std::vector<int> levels;
        for (int f = 0; f < 3; ++f) {
            const bool agree = (pattern >> f & 1) == 0;
            levels.push_back(agree ? 0 : 1);
            matches *= agree ? m[f] : 1 - m[f];
            others *= agree ? u[f] : 1 - u[f];
        }
        counts[PatternOf(levels)] = static_cast<quint64>(std::llround(1e7 * (matches + others)));
    }
    // Pairs that lack the third field say nothing about it.
    counts[PatternOf({0, 0, MissingLevel})] += 1000;

    const std::vector<TMatchField> fields = {
        {"a", "A", TComparison::Exact}, {"b", "B", TComparison::Exact}, {"c", "C", TComparison::Exact}};
    // Unrelated pairs agree as the non-matches do.
    const std::vector<std::vector<double>> unrelated = {{u[0], 1 - u[0]}, {u[1], 1 - u[1]}, {u[2], 1 - u[2]}};
    const double allPairs = 1e9;
    const TMatchModel model = TMatchModel::Estimate(fields, counts, unrelated, allPairs);
    EXPECT_NEAR(model.MatchShare(), share, 0.005);
    for (int f = 0; f < 3; ++f) {
        EXPECT_NEAR(model.Fields()[f].M[0], m[f], 0.01) << f;
        EXPECT_NEAR(model.Fields()[f].U[0], u[f], 0.01) << f;
        EXPECT_NEAR(model.Weight(f, 0), std::log2(model.Fields()[f].M[0] / model.Fields()[f].U[0]), 1e-12);
    }
    EXPECT_EQ(model.Weight(2, MissingLevel), 0);
    // The prior is the share of matches among all pairs of records, not only the compared ones.
    const double prior = share * 1e7 / allPairs;
    EXPECT_NEAR(model.PriorWeight(), std::log2(prior / (1 - prior)), 0.05);
    EXPECT_EQ(model.Pairs(), 10000000u + 1000u);

    const QString description = model.Description();
    EXPECT_TRUE(description.contains(QStringLiteral("a\texact\tequal\t")));
    EXPECT_TRUE(description.contains(QStringLiteral("c\texact\tdifferent\t")));
}

TEST(MatchModelTest, ProbabilityFollowsTheEvidence) {
    EXPECT_DOUBLE_EQ(TMatchModel::Probability(0), 0.5);
    EXPECT_NEAR(TMatchModel::Probability(10), 1024.0 / 1025.0, 1e-12);
    EXPECT_NEAR(TMatchModel::Probability(-10), 1.0 / 1025.0, 1e-12);
}

TEST(MatchModelTest, NoPairsGiveAnEmptyModel) {
    const TMatchModel model = TMatchModel::Estimate({{"a", "A", TComparison::Exact}}, {}, {{0.5, 0.5}}, 1);
    EXPECT_EQ(model.Pairs(), 0u);
    EXPECT_LT(TMatchModel::Probability(model.PriorWeight()), 1e-9);
}

}  // namespace
