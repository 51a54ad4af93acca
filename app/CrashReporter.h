#pragma once
// The crash reporter: the top handler of every error that nothing else caught. An error of
// an expected class (exactly that class, not a subclass) is shown as a plain message. Any
// other makes a report (see ErrorReport.h), saved owner-only in the site's log folder with
// a screenshot of the active window, shown in a dialog with its details, and sent when the
// user chooses, as ErrorReporting.ini says.

#include "app/ErrorReport.h"
#include "app/ErrorReportSettings.h"

#include <QHash>

#include <functional>

class IShellUI;
struct TReportAnswer;

class TCrashReporter {
public:
    TCrashReporter(IShellUI& ui, TSiteEnvironment environment);

    void HandleException(std::exception_ptr error);
    // Saves the report of an error that ends the program, without asking anything, and
    // tells on stderr where it went.
    void SaveFinalReport(std::exception_ptr error) noexcept;

    // What the Terminate button of the report dialog does.
    std::function<void()> OnTerminate;

    // Where reports go: the site's log folder, or, without a site, the user's own data folder.
    QString ReportFolder() const;
    // The program's file name without its folder and extension, which report names begin with.
    static QString ProgramBaseName();

private:
    TErrorReport MakeReport(std::exception_ptr error, const TErrorReportSettings& settings,
                            bool withScreenshot);
    void SaveScreenshot(TErrorReport& report) const;
    void Send(const TErrorReport& report, const TReportAnswer& answer, const TErrorReportSettings& settings);
    // The secrets of the site file and of ErrorReporting.ini, which reports must not show.
    QStringList Secrets(const TErrorReportSettings& settings) const;

    IShellUI& FUi;
    TSiteEnvironment FEnvironment;
    QDateTime FStarted;
    int FReportCount = 0;
    bool FReporting = false;
    // The saved reports by error class and message: the same error is not saved again.
    QHash<QString, QString> FSaved;
};
