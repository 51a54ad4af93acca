// How two values of a field compare: the text measures, and each kind of comparison's
// levels for the slips that clerks make.

#include "match/FieldComparison.h"
#include "match/Nicknames.h"
#include "match/StringMetrics.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

TEST(StringMetricsTest, JaroWinklerMeasuresTheUsualExamples) {
    EXPECT_NEAR(JaroWinkler("MARTHA", "MARHTA"), 0.961, 0.001);
    EXPECT_NEAR(JaroWinkler("DWAYNE", "DUANE"), 0.840, 0.001);
    EXPECT_NEAR(JaroWinkler("DIXON", "DICKSONX"), 0.813, 0.001);
    EXPECT_EQ(JaroWinkler("SMITH", "SMITH"), 1.0);
    EXPECT_EQ(JaroWinkler("ABC", "XYZ"), 0.0);
    EXPECT_EQ(JaroWinkler("", "A"), 0.0);
}

TEST(StringMetricsTest, EditDistanceCountsTranspositionsAsOneAndStopsAtTheLimit) {
    EXPECT_EQ(EditDistance("SMITH", "SMITH", 2), 0);
    EXPECT_EQ(EditDistance("SMITH", "SMIHT", 2), 1);
    EXPECT_EQ(EditDistance("SMITH", "SMYTHE", 2), 2);
    EXPECT_EQ(EditDistance("KITTEN", "SITTING", 5), 3);
    EXPECT_EQ(EditDistance("KITTEN", "SITTING", 1), 2) << "beyond the limit: limit + 1";
    EXPECT_EQ(EditDistance("A", "ABCDEFG", 2), 3);
    EXPECT_EQ(EditDistance("", "AB", 3), 2);
}

TEST(NicknamesTest, NamesOfOneGroupAreRelated) {
    const TNicknames& table = TNicknames::Standard();
    EXPECT_TRUE(table.Related("ROBERT", "BOB"));
    EXPECT_TRUE(table.Related("BOBBY", "ROB"));
    EXPECT_TRUE(table.Related("WILLIAM", "BILL"));
    EXPECT_FALSE(table.Related("ROBERT", "WILLIAM"));
    EXPECT_FALSE(table.Related("ROBERT", "ROBERT")) << "equal is not a nickname";
    EXPECT_FALSE(table.Related("NOSUCHNAME", "BOB"));
}

struct TLevelCase {
    TComparison Comparison;
    const char* A;
    const char* B;
    const char* Level;
};

class CompareValuesTest : public ::testing::TestWithParam<TLevelCase> {};

TEST_P(CompareValuesTest, SortsThePairIntoItsLevel) {
    const TLevelCase& c = GetParam();
    const std::string a = Normalised(c.Comparison, QString::fromLatin1(c.A));
    const std::string b = Normalised(c.Comparison, QString::fromLatin1(c.B));
    EXPECT_EQ(LevelNames(c.Comparison)[CompareValues(c.Comparison, a, b)], QLatin1String(c.Level))
        << c.A << " / " << c.B;
}

INSTANTIATE_TEST_SUITE_P(
    Slips, CompareValuesTest,
    ::testing::Values(
        TLevelCase{TComparison::Name, "smith", "SMITH", "equal"},
        TLevelCase{TComparison::Name, "O'BRIEN", "OBRIEN", "equal"},
        TLevelCase{TComparison::Name, "ROBERT", "BOB", "nickname"},
        TLevelCase{TComparison::Name, "J", "JAMES", "initial"},
        TLevelCase{TComparison::Name, "JOHNSON", "JONHSON", "alike"},
        TLevelCase{TComparison::Name, "MARTINEZ", "MARTINES", "alike"},
        TLevelCase{TComparison::Name, "WILLIAMS", "WILIAMS", "alike"},
        TLevelCase{TComparison::Name, "MICHAEL", "SARAH", "different"},
        TLevelCase{TComparison::Name, "MARK", "MIKE", "different"},
        TLevelCase{TComparison::Digits, "123-45-6789", "123456789", "equal"},
        TLevelCase{TComparison::Digits, "123-45-6789", "123-45-6780", "one character off"},
        TLevelCase{TComparison::Digits, "123-45-6789", "123-45-6798", "one character off"},
        TLevelCase{TComparison::Digits, "ABC1234", "ABC2134", "one character off"},
        TLevelCase{TComparison::Digits, "123-45-6789", "987-65-4321", "different"},
        TLevelCase{TComparison::Text, "123 N OAK STREET", "123 NORTH OAK ST", "equal"},
        TLevelCase{TComparison::Text, "SUNRISE AUTO REPAIR INC", "Sunrise Auto Repair", "equal"},
        TLevelCase{TComparison::Text, "SMITH & SONS PLUMBING", "SMITH AND SONS PLUMBING", "equal"},
        TLevelCase{TComparison::Text, "BAYSIDE PLUMBING", "BAYSIDE PLUMBNG", "alike"},
        TLevelCase{TComparison::Text, "1234 OAK ST", "1243 OAK ST", "alike"},
        TLevelCase{TComparison::Text, "1234 OAK ST", "77 PINE AVE", "different"},
        TLevelCase{TComparison::Exact, "m ", "M", "equal"},
        TLevelCase{TComparison::Exact, "M", "F", "different"}));

TEST(CompareValuesTest, DatesAgreeWithDayAndMonthSwappedOrOneDigitOff) {
    const auto level = [](const char* a, const char* b) {
        return LevelNames(TComparison::Date)[CompareValues(
            TComparison::Date, Normalised(TComparison::Date, QDateTime::fromString(a, Qt::ISODate)),
            Normalised(TComparison::Date, QDateTime::fromString(b, Qt::ISODate)))];
    };
    EXPECT_EQ(level("1980-05-02T00:00:00", "1980-05-02T00:00:00"), "equal");
    EXPECT_EQ(level("1980-05-02T00:00:00", "1980-02-05T00:00:00"), "swapped or one digit off");
    EXPECT_EQ(level("1980-05-02T00:00:00", "1986-05-02T00:00:00"), "swapped or one digit off");
    EXPECT_EQ(level("1980-05-02T00:00:00", "1980-05-12T00:00:00"), "swapped or one digit off");
    EXPECT_EQ(level("1980-05-02T00:00:00", "1982-07-02T00:00:00"), "different");
    EXPECT_EQ(level("1955-05-02T00:00:00", "1980-05-02T00:00:00"), "different");
}

TEST(NormalisedTest, LeavesOutWhatSaysNothing) {
    EXPECT_EQ(Normalised(TComparison::Date, QDateTime(QDate(1900, 1, 1), QTime())), "")
        << "the records system's unknown date of birth";
    EXPECT_EQ(Normalised(TComparison::Date, QDateTime(QDate(1975, 12, 31), QTime(0, 0))), "19751231");
    EXPECT_EQ(Normalised(TComparison::Name, QVariant()), "");
    EXPECT_EQ(Normalised(TComparison::Name, QStringLiteral(" -- ")), "");
    EXPECT_EQ(Normalised(TComparison::Digits, QStringLiteral("(904) 555-0100")), "9045550100");
    EXPECT_EQ(Normalised(TComparison::Text, QStringLiteral("The Crown Company, Inc.")), "CROWN");
}

TEST(CompareSharedTest, OneValueInCommonIsEnough) {
    const std::vector<quint32> a = {3, 7, 9};
    const std::vector<quint32> b = {1, 9};
    const std::vector<quint32> c = {2, 4};
    EXPECT_EQ(CompareShared(a, b), 0);
    EXPECT_EQ(CompareShared(a, c), 1);
}

}  // namespace
