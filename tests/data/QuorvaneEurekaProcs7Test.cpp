// The list of expected error classes that the crash reporter leaves alone, and the user
// facts that the reports carry.

#include "data/QuorvaneEurekaProcs7.h"
#include "data/QvErrors.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace {

// Tests how the crash reporter sorts errors into expected and unexpected, and which user facts its
// reports carry. The expected list holds exact classes by std::type_index, so
// IsUnexpectedException judges the dynamic class of the object, and a subclass of a listed class
// still counts as unexpected. Registering a class twice, by template or by typeid, adds one entry.
// TQvCustomErrorInfo keeps named fields in the order first set, trims values and cuts them to a
// field length. The local error classes are classes that start outside the list.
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
    // A standard library error is unexpected too.
    EXPECT_TRUE(IsUnexpectedException(std::runtime_error("runtime")));

    // Seen through a reference to a base class, an error still counts by its own class.
    const EDerivedLockError derived;
    const std::exception& asBase = derived;
    EXPECT_TRUE(IsUnexpectedException(asBase));
}

// Registration changes a list shared by the process, so a class local to this file is used. It is
// unexpected before registering.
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
    // The subclass stays unexpected after its base is listed.
    EXPECT_TRUE(IsUnexpectedException(EMergeStepDetailError()));
}

TEST(CustomErrorInfoTest, FieldsAreTrimmedCutToTheirLengthAndReplacedByName) {
    // Before any login the reports name no one.
    EXPECT_EQ(ErrorReportContext().CustomInfo.FieldNames(), QStringList({"QVUserName", "QVAgencyName"}));
    // Before any login the user and agency fields hold UNKNOWN.
    EXPECT_EQ(ErrorReportContext().CustomInfo.FieldValues(), QStringList({"UNKNOWN", "UNKNOWN"}));

    TQvCustomErrorInfo info;
    // Spaces are trimmed before the value is cut.
    info.SetValue(QvUserNameField, QStringLiteral(" ABCDEFGHIJKLMNOPQRSTUVWXY "));
    info.SetValue(QvAgencyAbbrevField, QStringLiteral("ZCSOX"));
    info.SetValue(QvStateField, QStringLiteral("FL"));
    // SetFieldValue finds the field by name regardless of case and replaces its value, keeping the
    // spelling QVUserName.
    info.SetFieldValue(QStringLiteral("qvusername"), QStringLiteral("ADMIN"), 0);
    EXPECT_EQ(info.FieldNames(), QStringList({"QVUserName", "QVAgencyAbbrev", "QVState"}));
    EXPECT_EQ(info.FieldValues(), QStringList({"ADMIN", "ZCSO", "FL"}));
    // The 25 letters are cut to their first 20, as ZCSOX was cut to ZCSO.
    info.SetValue(QvUserNameField, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXY"));
    EXPECT_EQ(info.Value(QvUserNameField), QStringLiteral("ABCDEFGHIJKLMNOPQRST"));
    // A field never set reads as an empty string.
    EXPECT_EQ(info.GetFieldValue(QStringLiteral("QVPerNo")), QString());
    info.Clear();
    EXPECT_TRUE(info.FieldNames().isEmpty());
}

}  // namespace
