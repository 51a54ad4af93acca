// Errors carry the call stack of where they were raised, as the merge log writes it.

#include "data/QvErrors.h"

#include <gtest/gtest.h>

namespace {

[[gnu::noinline]] void RaiseFromHere() {
    throw EQvError(QStringLiteral("failed"));
}

TEST(CallStackTest, AnErrorKnowsWhereItWasRaised) {
    try {
        RaiseFromHere();
        FAIL() << "nothing raised";
    } catch (const EQvError& error) {
        const QStringList lines = error.CallStack().Lines();
        ASSERT_GT(lines.size(), 4);
        EXPECT_TRUE(lines[1].startsWith(QStringLiteral("|Address")));
        EXPECT_EQ(lines.last(), lines[2]);
        const auto raiser = std::find_if(lines.begin(), lines.end(), [](const QString& line) {
            return line.section(u'|', 4, 4).contains(QStringLiteral("RaiseFromHere"));
        });
        ASSERT_NE(raiser, lines.end()) << lines.join(u'\n').toStdString();
        EXPECT_EQ(raiser->section(u'|', 2, 2), QStringLiteral("test_data"));
        EXPECT_EQ(raiser->section(u'|', 3, 3), QStringLiteral("CallStackTest.cpp"));
    }
}

}  // namespace
