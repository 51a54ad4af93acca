#include "app/ZudAruvu.h"

#include "app/FatalErrors.h"
#include "app/Shell.h"
#include "app/ShellUI.h"
#include "app/ZudApplication.h"
#include "app/fmMerge.h"
#include "app/fmSplash.h"
#include "data/dmAccess.h"
#include "data/dmMastCfg.h"
#include "data/dmSharedINI.h"
#include "data/ui/QvDBCommonUI.h"
#include "recordtypes/ui/RecordTypeAdapters.h"

namespace {

constexpr int SplashSteps = 3;

}  // namespace

TDataModules::TDataModules() = default;
TDataModules::~TDataModules() = default;

int RunEntrySequence(TShell& shell, const TMainWindowFactory& createMainWindow) {
    // Declared first, freed last: the main window goes before the data modules.
    TDataModules modules;
    std::unique_ptr<QWidget> mainWindow;
    try {
        // Freed on leaving the block, whether or not the steps succeed.
        TfrmSplash splash(shell.ApplicationInfo());
        splash.ShowProgress();
        ShowAndPaint(splash);
        splash.PrimaryStepIt(SplashSteps, QStringLiteral("Opening Access"));
        modules.dtmAccess = std::make_unique<TdtmAccess>(shell.Ui(), shell.Environment());
        modules.dtmMastCfg =
            std::make_unique<TdtmMastCfg>(shell.Ui(), modules.dtmAccess.get(), shell.Environment());
        modules.dtmSharedINI = std::make_unique<TdtmSharedINI>(shell.Ui(), shell.Environment());
        splash.PrimaryStepIt(SplashSteps, QStringLiteral("Opening Merge Interface"));
        mainWindow = createMainWindow(shell, modules);
        splash.PrimaryStepIt(SplashSteps, QStringLiteral("Running application"));
    } catch (...) {
        shell.Reporter().HandleException(std::current_exception());
        return StartupFailed;
    }
    TZudApplication& application = shell.Application();
    if (application.Terminated())
        return application.ExitStatus();
    if (!mainWindow)
        return StartupFailed;
    mainWindow->show();
    return application.Run();
}

int RunZudAruvu(TZudApplication& application) {
    TDialogShellUI ui;
    TShell shell(application, ui, TSiteEnvironment::System());
    ui.OnError = [&shell](std::exception_ptr error) { shell.Reporter().HandleException(error); };
    const TFatalErrorHandlers fatalErrors(shell.Reporter());
    TMergeUIRegistry registry;
    try {
        RegisterMergeUIClasses(registry);
    } catch (...) {
        shell.Reporter().HandleException(std::current_exception());
        return StartupFailed;
    }
    return RunEntrySequence(shell, MainWindowFactory(registry));
}
