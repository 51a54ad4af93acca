// The candidate finder on a generated site, measured against the duplicates, near-duplicates
// and look-alikes that the generator planted.

#include "match/CandidateFinder.h"
#include "tests/support/CandidateQuality.h"
#include "tests/support/SiteFixture.h"

#include "data/QvErrors.h"

#include <gtest/gtest.h>

namespace {

const TTestSite& Site() {
    static const TTestSite site([] {
        TSiteBuildOptions options = TTestSite::SmallSiteOptions();
        options.Seed.Persons = 3000;
        options.Seed.Businesses = 600;
        options.Seed.Vehicles = 1500;
        options.Seed.Vessels = 400;
        options.Seed.Seed = 11;
        return options;
    }());
    return site;
}

std::unique_ptr<TCandidateFinder> Find(const QString& recordType, TCandidateOptions options = {}) {
    const TMatchSchema schema = *MatchSchemaOf(recordType);
    const auto session = Site().Open(schema.Database);
    return std::make_unique<TCandidateFinder>(*session, schema, std::move(options));
}

// The pairs of planted lines of a record type and kind.
std::vector<TPlantedGroup> Planted(const QString& recordType, const QString& kind,
                                   const QString& reason = {}) {
    std::vector<TPlantedGroup> lines;
    for (const TPlantedGroup& line : Site().Planted()) {
        if (line.RecordType == recordType && line.Kind == kind && (reason.isEmpty() || line.Reason == reason))
            lines.push_back(line);
    }
    return lines;
}

bool Offered(const TCandidateFinder& finder, const QString& a, const QString& b) {
    return std::any_of(finder.Pairs().begin(), finder.Pairs().end(), [&](const TCandidatePair& pair) {
        return (pair.First == a && pair.Second == b) || (pair.First == b && pair.Second == a);
    });
}

struct TQualityCase {
    const char* RecordType;
    double MinPrecision;
    double MinRecall;
};

class CandidateQualityTest : public ::testing::TestWithParam<TQualityCase> {};

TEST_P(CandidateQualityTest, FindsWhatWasPlantedAndNoLookAlike) {
    const TQualityCase& c = GetParam();
    const auto finder = Find(QLatin1String(c.RecordType));
    const TCandidateQuality quality =
        MeasureCandidates(Site().Planted(), finder->Schema().RecordType, finder->Pairs());
    for (const auto& [reason, missed] : quality.MissedByReason)
        std::cout << c.RecordType << " missed " << missed << ": " << reason.toStdString() << '\n';
    EXPECT_GE(quality.Precision, c.MinPrecision);
    EXPECT_GE(quality.Recall, c.MinRecall);
    EXPECT_TRUE(quality.ExactMissed.isEmpty()) << quality.ExactMissed.join(u',').toStdString();
    EXPECT_TRUE(quality.LookAlikesFound.isEmpty()) << quality.LookAlikesFound.join(u',').toStdString();
}

INSTANTIATE_TEST_SUITE_P(RecordTypes, CandidateQualityTest,
                         ::testing::Values(TQualityCase{"Names", 0.98, 0.95},
                                           TQualityCase{"Businesses", 0.9, 0.9},
                                           TQualityCase{"Vehicles", 0.9, 0.9},
                                           TQualityCase{"Vessels", 0.9, 0.9}));

TEST(CandidateFinderTest, ComparesOnlyPairsThatShareABlockingKey) {
    const auto finder = Find(QStringLiteral("Names"));
    const TCandidateStatistics& statistics = finder->Statistics();
    const quint64 allPairs = quint64(statistics.Records) * quint64(statistics.Records - 1) / 2;
    EXPECT_GT(statistics.ComparedPairs, finder->Pairs().size());
    EXPECT_LT(statistics.ComparedPairs * 50, allPairs);
    for (const TCandidatePair& pair : finder->Pairs())
        ASSERT_FALSE(finder->Explain(pair.First, pair.Second).SharedKeys.isEmpty());
}

TEST(CandidateFinderTest, ExplainsEachFieldsPartInTheScore) {
    const auto finder = Find(QStringLiteral("Names"));
    const TCandidatePair& best = finder->Pairs().front();
    const TPairExplanation explanation = finder->Explain(best.First.toLower(), best.Second);
    double evidence = explanation.PriorWeight;
    for (const TFieldContribution& field : explanation.Fields)
        evidence += field.Weight;
    EXPECT_NEAR(explanation.Evidence, evidence, 1e-9);
    EXPECT_DOUBLE_EQ(explanation.Score, TMatchModel::Probability(explanation.Evidence));
    EXPECT_DOUBLE_EQ(explanation.Score, best.Score);
    EXPECT_EQ(explanation.Fields.size(), finder->Schema().Fields.size());

    // Names entered the other way round are compared crosswise.
    const TPlantedGroup swapped =
        Planted(QStringLiteral("MNI"), NearDuplicatesKind, QStringLiteral("first and last name swapped"))
            .front();
    const TPairExplanation crosswise = finder->Explain(swapped.Numbers[0], swapped.Numbers[1]);
    EXPECT_TRUE(crosswise.Swapped);
    EXPECT_EQ(crosswise.Fields[0].First, crosswise.Fields[1].Second);
    EXPECT_GE(crosswise.Score, TCandidateOptions().Threshold);

    // A person without a date of birth is compared on what there is.
    const TPlantedGroup undated =
        Planted(QStringLiteral("MNI"), NearMissKind, QStringLiteral("no date of birth")).front();
    const TPairExplanation withoutDate = finder->Explain(undated.Numbers[0], undated.Numbers[1]);
    const auto date = std::find_if(withoutDate.Fields.begin(), withoutDate.Fields.end(),
                                   [](const TFieldContribution& f) { return f.Field == u"date of birth"; });
    EXPECT_TRUE(date->Level.isEmpty());
    EXPECT_EQ(date->Weight, 0);
    EXPECT_TRUE(Offered(*finder, undated.Numbers[0], undated.Numbers[1]));

    EXPECT_THROW(finder->Explain(QStringLiteral("NOSUCH1"), best.Second), EQvError);
}

TEST(CandidateFinderTest, LeavesOutExcludedPairsAndSplitsTheirGroups) {
    const auto finder = Find(QStringLiteral("Names"));
    const auto groups = finder->Groups();
    const auto large = std::find_if(groups.begin(), groups.end(),
                                    [](const TCandidateGroup& group) { return group.Numbers.size() >= 3; });
    ASSERT_NE(large, groups.end());
    for (size_t i = 1; i < groups.size(); ++i)
        EXPECT_GE(groups[i - 1].Score, groups[i].Score);

    TCandidateOptions options;
    options.Excluded = {{large->Numbers[0], large->Numbers[2]}};
    const auto excluding = Find(QStringLiteral("Names"), options);
    EXPECT_FALSE(Offered(*excluding, large->Numbers[0], large->Numbers[2]));
    EXPECT_EQ(excluding->Pairs().size(),
              finder->Pairs().size() - (Offered(*finder, large->Numbers[0], large->Numbers[2]) ? 1 : 0));
    bool split = false;
    for (const TCandidateGroup& group : excluding->Groups()) {
        EXPECT_FALSE(group.Numbers.contains(large->Numbers[0]) && group.Numbers.contains(large->Numbers[2]));
        split = split || group.Numbers.contains(large->Numbers[1]);
    }
    EXPECT_TRUE(split) << "the third record stays with one of them";
}

TEST(CandidateFinderTest, GivesTheSamePairsOnAnyNumberOfThreads) {
    TCandidateOptions one;
    one.Threads = 1;
    TCandidateOptions three;
    three.Threads = 3;
    const auto alone = Find(QStringLiteral("Names"), one);
    const auto together = Find(QStringLiteral("Names"), three);
    ASSERT_EQ(alone->Pairs().size(), together->Pairs().size());
    for (size_t i = 0; i < alone->Pairs().size(); ++i) {
        EXPECT_EQ(alone->Pairs()[i].First, together->Pairs()[i].First);
        EXPECT_EQ(alone->Pairs()[i].Second, together->Pairs()[i].Second);
        EXPECT_DOUBLE_EQ(alone->Pairs()[i].Score, together->Pairs()[i].Score);
    }
}

TEST(CandidateFinderTest, StopsWhenCanceled) {
    std::atomic<bool> cancel{true};
    TCandidateOptions options;
    options.Cancel = &cancel;
    EXPECT_THROW(Find(QStringLiteral("Names"), options), EMatchCanceled);
}

}  // namespace
