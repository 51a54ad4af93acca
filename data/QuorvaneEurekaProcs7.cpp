#include "data/QuorvaneEurekaProcs7.h"

#include "data/QvDBCommon.h"
#include "data/QvErrors.h"

#include <algorithm>

namespace {

// Filled where it is first used, so that the data layer's classes are listed whatever the
// linker keeps of a static library and whatever order the start-up code runs in.
std::vector<std::type_index>& ExpectedList() {
    static std::vector<std::type_index> classes = {typeid(EDBEditError), typeid(EQvDBLockError)};
    return classes;
}

bool IsListed(std::type_index exceptionClass) {
    const std::vector<std::type_index>& classes = ExpectedList();
    return std::find(classes.begin(), classes.end(), exceptionClass) != classes.end();
}

}  // namespace

void RegisterExpectedException(std::type_index exceptionClass) {
    if (!IsListed(exceptionClass))
        ExpectedList().push_back(exceptionClass);
}

bool IsUnexpectedException(const std::exception& error) {
    return !IsListed(typeid(error));
}

bool IsUnexpectedException(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& exception) {
        return IsUnexpectedException(exception);
    } catch (...) {
        return true;
    }
}

const std::vector<std::type_index>& ExpectedExceptionClasses() {
    return ExpectedList();
}

// ---- the user facts of the reports ----

QString TQvCustomErrorInfo::GetFieldValue(const QString& fieldName) const {
    const int index = IndexOfText(FFieldNames, fieldName);
    return index >= 0 ? FFieldValues.value(index) : QString();
}

void TQvCustomErrorInfo::SetFieldValue(const QString& fieldName, const QString& fieldValue, int maxLength) {
    QString value = fieldValue.trimmed();
    if (maxLength > 0)
        value.truncate(maxLength);
    const int index = IndexOfText(FFieldNames, fieldName);
    if (index >= 0) {
        FFieldValues[index] = value;
        return;
    }
    FFieldNames.append(fieldName);
    FFieldValues.append(value);
}

void TQvCustomErrorInfo::Clear() {
    FFieldNames.clear();
    FFieldValues.clear();
}

TErrorReportContext& ErrorReportContext() {
    static TErrorReportContext context = [] {
        TErrorReportContext initial;
        initial.CustomInfo.SetValue(QvUserNameField, QStringLiteral("UNKNOWN"));
        initial.CustomInfo.SetValue(QvAgencyNameField, QStringLiteral("UNKNOWN"));
        return initial;
    }();
    return context;
}
