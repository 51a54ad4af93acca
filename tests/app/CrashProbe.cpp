// A process that ends on an error no handler catches, with the desktop program's last-resort
// handlers installed: "crash_probe terminate SITE" lets an exception reach std::terminate,
// "crash_probe segv SITE" reads through a null pointer.

#include "ScriptedShellUI.h"

#include "app/CrashReporter.h"
#include "app/FatalErrors.h"
#include "data/QvErrors.h"
#include "tests/support/SiteFixture.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

namespace {

void Fail() {
    throw EQvError(QStringLiteral("nobody catches this"));
}

// An exception leaving a noexcept function calls std::terminate.
void EndOnTerminate() noexcept {
    Fail();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc != 3)
        return 2;
    TScriptedShellUI ui;
    TCrashReporter reporter(ui, SiteEnvironment(QString::fromLocal8Bit(argv[2])));
    const TFatalErrorHandlers handlers(reporter);
    if (std::strcmp(argv[1], "terminate") == 0)
        EndOnTerminate();
    if (std::strcmp(argv[1], "segv") == 0) {
        volatile int* nowhere = nullptr;
        std::printf("%d\n", *nowhere);
    }
    return 0;
}
