#include "app/Shell.h"

#include "app/ShellUI.h"
#include "app/ZudApplication.h"
#include "app/fmAbout.h"
#include "data/QuorvaneEurekaProcs7.h"
#include "data/ui/QvDBCommonUI.h"
#include "merge/MergeErrors.h"

TShell::TShell(TZudApplication& application, IShellUI& ui, TSiteEnvironment environment)
    : FApplication(application),
      FUi(ui),
      FEnvironment(environment),
      FHelp(ui, environment),
      FReporter(ui, environment) {
    // The merge's expected failure is listed before anything can raise it.
    RegisterExpectedException<EMNIMergeError>();
    InstallSqlWaitCursor();
    FApplication.SetTopHandler([this](std::exception_ptr error) { FReporter.HandleException(error); });
    FReporter.OnTerminate = [this] { FApplication.Terminate(EXIT_FAILURE); };
}

TShell::~TShell() {
    FApplication.SetTopHandler(nullptr);
}

TMergeHooks TShell::MergeHooks() {
    TMergeHooks hooks;
    hooks.HandleException = [this](std::exception_ptr error) { FReporter.HandleException(error); };
    hooks.ProcessMessages = [] { QCoreApplication::processEvents(); };
    hooks.ShowMessage = [this](const QString& text) { FUi.ShowMessage(TMessageKind::Information, text); };
    hooks.RestoreCursor = [] {
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    };
    return hooks;
}

void TShell::ShowAbout() {
    ShowAboutBox(FApplicationInfo, FEnvironment);
}
