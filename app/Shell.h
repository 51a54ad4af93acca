#pragma once
// The parts of the desktop program that live for the whole run and are set up before the
// start-up creates anything: the application information, the help bridge, and the crash
// reporter as the application's top handler. Windows reach them through the shell.

#include "app/CrashReporter.h"
#include "app/QvApplicationInfo.h"
#include "app/QvHtmlHelp.h"
#include "merge/MergeHooks.h"

class IShellUI;
class TZudApplication;

class TShell {
public:
    TShell(TZudApplication& application, IShellUI& ui, TSiteEnvironment environment);
    ~TShell();
    TShell(const TShell&) = delete;
    TShell& operator=(const TShell&) = delete;

    TZudApplication& Application() { return FApplication; }
    IShellUI& Ui() { return FUi; }
    const TSiteEnvironment& Environment() const { return FEnvironment; }
    TQvApplicationInfo& ApplicationInfo() { return FApplicationInfo; }
    TQvHtmlHelp& Help() { return FHelp; }
    TCrashReporter& Reporter() { return FReporter; }

    // What the merge engine asks of this program: unexpected errors go to the crash
    // reporter, messages to a message box, and pending window messages are handled.
    TMergeHooks MergeHooks();
    // The about box, modally over the active window.
    void ShowAbout();

private:
    TZudApplication& FApplication;
    IShellUI& FUi;
    TSiteEnvironment FEnvironment;
    TQvApplicationInfo FApplicationInfo;
    TQvHtmlHelp FHelp;
    TCrashReporter FReporter;
};
