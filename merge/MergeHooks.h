#pragma once
// What the merge engine asks of the program that runs it. The engine has no widgets: the
// desktop program and the command-line tool fill these in; the defaults suit a program
// without a window.

#include <QString>

#include <exception>
#include <functional>

struct TMergeHooks {
    // The application's exception handler (the crash reporter) for an unexpected error;
    // by default its message goes to stderr.
    std::function<void(std::exception_ptr error)> HandleException = WriteErrorToStdErr;
    // Lets the application handle pending window messages (where a click on Stop arrives).
    std::function<void()> ProcessMessages = [] {};
    // An information box; by default the text goes to stderr.
    std::function<void(const QString& text)> ShowMessage = WriteMessageToStdErr;
    // Sets the mouse cursor back to normal; must not throw.
    std::function<void()> RestoreCursor = [] {};

    static void WriteErrorToStdErr(std::exception_ptr error);
    static void WriteMessageToStdErr(const QString& text);
};

// The user-readable message of an error.
QString ErrorMessage(std::exception_ptr error);
