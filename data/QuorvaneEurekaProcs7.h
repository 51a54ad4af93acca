#pragma once
// The error classes that the crash reporter leaves alone: their errors are shown as
// plain messages (and collected as expected failures inside a merge) instead of
// being reported as crashes.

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

// The expected classes in the order of their registration.
const std::vector<std::type_index>& ExpectedExceptionClasses();
