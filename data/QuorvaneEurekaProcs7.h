#pragma once
// What the program adds to the crash reporter: the error classes that it leaves alone
// (their errors are shown as plain messages, and collected as expected failures inside
// a merge, instead of being reported as crashes), and the facts of the logged-in user
// that every report carries.

#include <QStringList>

#include <exception>
#include <typeindex>
#include <vector>

// Adds the class to the expected list unless it is there already. The list starts with the
// data layer's own expected classes, the edit-mask error EDBEditError and the record-lock
// error EQvDBLockError; other modules add theirs at start-up.
void RegisterExpectedException(std::type_index exceptionClass);

template <typename TException>
void RegisterExpectedException() {
    RegisterExpectedException(typeid(TException));
}

// True when the error's own class is not in the list: a descendant of a listed class
// is unexpected, so that a new kind of failure is never silently taken for a known one.
bool IsUnexpectedException(const std::exception& error);
// The same for an error being handled; one that is no std::exception is unexpected.
bool IsUnexpectedException(std::exception_ptr error);

// The expected classes in the order of their registration.
const std::vector<std::type_index>& ExpectedExceptionClasses();

// A custom field of the crash reports and the longest value it carries.
struct TErrorInfoField {
    QStringView Name;
    int MaxLength;
};

inline constexpr TErrorInfoField QvPerNoField{u"QVPerNo", 15};
inline constexpr TErrorInfoField QvUserNameField{u"QVUserName", 20};
inline constexpr TErrorInfoField QvFullNameField{u"QVFullName", 50};
inline constexpr TErrorInfoField QvAgencyNameField{u"QVAgencyName", 50};
inline constexpr TErrorInfoField QvAgencyAbbrevField{u"QVAgencyAbbrev", 4};
inline constexpr TErrorInfoField QvStateField{u"QVState", 2};

// Named fields with their values, in the order they were first written.
class TQvCustomErrorInfo {
public:
    // The field's value (names compare without regard to case); empty when it is missing.
    QString GetFieldValue(const QString& fieldName) const;
    // The value is trimmed and, when maxLength > 0, cut to maxLength characters; it
    // replaces the field's value, or the field is appended.
    void SetFieldValue(const QString& fieldName, const QString& fieldValue, int maxLength);
    void Clear();

    QString Value(const TErrorInfoField& field) const { return GetFieldValue(field.Name.toString()); }
    void SetValue(const TErrorInfoField& field, const QString& value) {
        SetFieldValue(field.Name.toString(), value, field.MaxLength);
    }

    const QStringList& FieldNames() const { return FFieldNames; }
    const QStringList& FieldValues() const { return FFieldValues; }

private:
    QStringList FFieldNames;
    QStringList FFieldValues;
};

// The user facts of this process's crash reports, written by the login (main thread only).
struct TErrorReportContext {
    // Before the first login it holds only QVUserName and QVAgencyName, both "UNKNOWN".
    TQvCustomErrorInfo CustomInfo;
    // The login name and agency name of the logged-in user, as the login kept them.
    QString CurrentUserName;
    QString CurrentAgencyName;
};

TErrorReportContext& ErrorReportContext();
