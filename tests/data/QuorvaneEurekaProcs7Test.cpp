// The list of expected error classes that the crash reporter leaves alone.

#include "data/QuorvaneEurekaProcs7.h"
#include "data/QvErrors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace {

class EDerivedLockError : public EQvDBLockError {
public:
    EDerivedLockError() : EQvDBLockError(QStringLiteral("derived"), {}, {}, {}, {}, {}, {}, {}) {}
};

class EMergeStepError : public EQvError {
public:
    EMergeStepError() : EQvError(QStringLiteral("merge step")) {}
};

class EMergeStepDetailError : public EMergeStepError {};

TEST(ExpectedErrorsTest, OnlyTheListedClassItselfIsExpected) {
    EXPECT_FALSE(IsUnexpectedException(EDBEditError(QStringLiteral("mask"))));
    EXPECT_FALSE(IsUnexpectedException(EQvDBLockError(QStringLiteral("locked"), {}, {}, {}, {}, {}, {}, {})));
    EXPECT_TRUE(IsUnexpectedException(EDerivedLockError()));
    EXPECT_TRUE(IsUnexpectedException(EDatabaseError(QStringLiteral("db"))));
    EXPECT_TRUE(IsUnexpectedException(std::runtime_error("runtime")));

    // Seen through a reference to a base class, an error still counts by its own class.
    const EDerivedLockError derived;
    const std::exception& asBase = derived;
    EXPECT_TRUE(IsUnexpectedException(asBase));
}

TEST(ExpectedErrorsTest, RegisteringAClassTwiceKeepsOneEntry) {
    EXPECT_TRUE(IsUnexpectedException(EMergeStepError()));
    const size_t before = ExpectedExceptionClasses().size();
    RegisterExpectedException<EMergeStepError>();
    RegisterExpectedException(typeid(EMergeStepError));
    EXPECT_EQ(ExpectedExceptionClasses().size(), before + 1);
    EXPECT_EQ(std::count(ExpectedExceptionClasses().begin(), ExpectedExceptionClasses().end(),
                         std::type_index(typeid(EMergeStepError))),
              1);
    EXPECT_FALSE(IsUnexpectedException(EMergeStepError()));
    EXPECT_TRUE(IsUnexpectedException(EMergeStepDetailError()));
}

}  // namespace
