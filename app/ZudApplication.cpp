#include "app/ZudApplication.h"

#include "merge/MergeHooks.h"
#include "merge/uMergeSettings.h"

TZudApplication::TZudApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationDisplayName(ApplicationTitle.toString());
}

void TZudApplication::Terminate(int status) {
    FTerminated = true;
    FExitStatus = status;
    if (FInMessageLoop)
        exit(status);
}

int TZudApplication::Run() {
    if (FTerminated)
        return FExitStatus;
    FInMessageLoop = true;
    const int status = exec();
    FInMessageLoop = false;
    return FTerminated ? FExitStatus : status;
}

bool TZudApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        try {
            if (FTopHandler) {
                FTopHandler(error);
                return false;
            }
        } catch (...) {
            // The handler failed too: both are told on stderr, and the program goes on.
            TMergeHooks::WriteErrorToStdErr(std::current_exception());
        }
        TMergeHooks::WriteErrorToStdErr(error);
        return false;
    }
}
