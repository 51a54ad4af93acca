// A headless program that logs in on the terminal, as the headless tools do, for the tests
// that look at what a real process shows and sends. Usage: login_probe [password options]
// SITE_FOLDER; the login name goes to stdout, the exit status is 0 for a login and 1 for none.

#include "data/TerminalLoginUI.h"
#include "data/dmAccess.h"
#include "site/SiteRoutines.h"
#include "tests/support/SiteFixture.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    TTerminalLoginUI ui(TPasswordSource::TakeFrom(arguments));
    if (arguments.size() != 2)
        return 2;
    RegisterSiteRoutines();
    TdtmAccess access(ui, SiteEnvironment(arguments[1]));
    const QString userName = access.Login(QStringLiteral("LOGIN PROBE"), true);
    std::printf("%s\n", qPrintable(userName));
    return userName.isEmpty() ? 1 : 0;
}
