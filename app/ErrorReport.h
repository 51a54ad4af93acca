#pragma once
// The text of a crash report: the error with its call stack, the program, the facts of the
// logged-in user, the window in use, the computer, its system and network, the modules and
// the process. No password reaches it: connection-string passwords and the secrets the
// reporter knows are blanked out.

#include <QDateTime>
#include <QStringList>

#include <exception>

class TQvCustomErrorInfo;

struct TErrorDescription {
    QString ExceptionClass;
    QString Message;
    // The call stack table, where the error was raised when it tells, else where it was handled.
    QStringList CallStack;
    bool StackWhereRaised = false;
};

// The class, message and call stack of an error.
TErrorDescription DescribeError(std::exception_ptr error);

// The facts the report tells besides the error.
struct TReportFacts {
    QDateTime Time;          // when the error was handled
    QDateTime Started;       // when the program started
    QStringList CustomData;  // "name=value" lines of the logged-in user
    QStringList Secrets;     // texts to blank out wherever they appear
};

QString ErrorReportText(const TErrorDescription& error, const TReportFacts& facts);

// The custom data lines of the reports, from the user facts: each of the six fields, in
// their order, that has a value, as name=value cut to the field's length and trimmed.
QStringList ReportCustomData(const TQvCustomErrorInfo& info);

// The text with the value of every Password or PWD item of a connection string, and every
// secret, replaced by "***".
QString RedactSecrets(QString text, const QStringList& secrets);

// One unexpected error as the reporter handled it.
struct TErrorReport {
    TErrorDescription Error;
    QString Text;
    QString FileName;            // the saved report; empty when it could not be saved
    QString SaveProblem;         // why it could not be saved
    QString ScreenshotFileName;  // the saved screenshot of the active window; empty when none
    int Number = 1;              // the how-manyth unexpected error of this run
};
