#pragma once
// The start-up of the desktop program: the splash, the data modules in their order, the
// main window, then the message loop. A failure on the way goes to the crash reporter and
// ends the run with a status that is not 0.

#include <QWidget>

#include <functional>
#include <memory>

class TShell;
class TdtmAccess;
class TdtmMastCfg;
class TdtmSharedINI;

// The data modules, created by the start-up and kept for the whole run.
struct TDataModules {
    std::unique_ptr<TdtmAccess> dtmAccess;
    std::unique_ptr<TdtmMastCfg> dtmMastCfg;
    std::unique_ptr<TdtmSharedINI> dtmSharedINI;

    TDataModules();
    ~TDataModules();
};

// Makes the main window. A window that must end the run before it is shown calls
// Terminate on the shell's application.
using TMainWindowFactory = std::function<std::unique_ptr<QWidget>(TShell& shell, TDataModules& modules)>;

// The status of a start that failed.
inline constexpr int StartupFailed = 1;

// Runs the start-up and then the message loop; the run's exit status.
int RunEntrySequence(TShell& shell, const TMainWindowFactory& createMainWindow);
