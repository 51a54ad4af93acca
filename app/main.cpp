// zudaruvu: the desktop program. See app/ZudAruvu.h for its start-up.

#include "app/FatalErrors.h"
#include "app/Shell.h"
#include "app/ShellUI.h"
#include "app/ZudApplication.h"
#include "app/ZudAruvu.h"
#include "app/fmPlaceholder.h"
#include "site/SiteRoutines.h"

int main(int argc, char** argv) {
    TZudApplication application(argc, argv);
    // The records system's procedures, for sites on the embedded backend.
    RegisterSiteRoutines();
    TDialogShellUI ui;
    TShell shell(application, ui, TSiteEnvironment::System());
    ui.OnError = [&shell](std::exception_ptr error) { shell.Reporter().HandleException(error); };
    const TFatalErrorHandlers fatalErrors(shell.Reporter());
    return RunEntrySequence(shell, &CreatePlaceholderMainWindow);
}
