// The minutiae text of fingerprints: its format, and what a recapture keeps of a finger.

#include "data/QvErrors.h"
#include "site/Minutiae.h"
#include "site/SeedRandom.h"

#include <gtest/gtest.h>

namespace {

TEST(MinutiaeTest, WritesAndReadsPoints) {
    const TMinutiae points = {{0, 511, 359}, {12, 7, 0}};
    EXPECT_EQ(FormatMinutiae(points), QStringLiteral("0,511,359;12,7,0"));
    EXPECT_EQ(ParseMinutiae(u"0,511,359;12,7,0"), points);
    EXPECT_TRUE(ParseMinutiae(u"").empty());
}

TEST(MinutiaeTest, RefusesTextOutsideTheFormat) {
    for (const char* text :
         {"1,2", "1,2,3;", "1,2,360", "512,1,1", "1, 2,3", "1,2,3;4,5", "-1,2,3", "a,b,c", "1,2,3,4"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(ParseMinutiae(QString::fromLatin1(text)), EConvertError);
    }
}

TEST(MinutiaeTest, RecapturesStayWithinTheirBounds) {
    TSeedRandom random(11);
    for (int finger = 0; finger < 50; ++finger) {
        const TMinutiae original = RandomFinger(random);
        ASSERT_GE(original.size(), 25u);
        ASSERT_LE(original.size(), 45u);
        const TMinutiae again = ParseMinutiae(FormatMinutiae(RecaptureFinger(random, original)));
        EXPECT_GE(again.size() + 2, original.size());
        EXPECT_LE(again.size(), original.size() + 1);
        // Apart from a gained point, each point of the recapture lies near one of the original.
        int near = 0;
        for (const TMinutia& p : again) {
            near += std::any_of(original.begin(), original.end(), [&](const TMinutia& q) {
                const int turn = std::abs(p.Angle - q.Angle);
                return std::abs(p.X - q.X) <= RecaptureMaxShift + RecaptureMaxJitter &&
                       std::abs(p.Y - q.Y) <= RecaptureMaxShift + RecaptureMaxJitter &&
                       std::min(turn, 360 - turn) <= RecaptureMaxTurn;
            });
        }
        EXPECT_GE(near + 1, static_cast<int>(again.size()));
    }
}

}  // namespace
