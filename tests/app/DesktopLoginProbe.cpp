// The desktop program as an administrator runs it, with its login dialog filled in as a person
// would: "desktop_login_probe USER --password-fd N" types USER and the password read from
// descriptor N into the dialog. Once the main window is up it says "Main window ready" on
// stderr, waits for a line on stdin and ends the run. For the test that looks for passwords
// where others can see them.

#include "app/ZudApplication.h"
#include "app/ZudAruvu.h"
#include "app/fmMerge.h"
#include "data/PasswordSource.h"
#include "site/SiteRoutines.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    TZudApplication application(argc, argv);
    QStringList arguments = application.arguments().mid(1);
    TPasswordSource passwords = TPasswordSource::TakeFrom(arguments, QStringLiteral("--password"), false);
    const QString userName = arguments.value(0);
    const QString password = passwords.TakeGiven().value_or(QString());
    RegisterSiteRoutines();

    QTimer typist;
    typist.setInterval(20);
    QObject::connect(&typist, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            dialog && dialog->objectName() == u"frmLoginDialog") {
            dialog->findChild<QLineEdit*>(QStringLiteral("edtUserName"))->setText(userName);
            dialog->findChild<QLineEdit*>(QStringLiteral("edtPassword"))->setText(password);
            dialog->findChild<QPushButton*>(QStringLiteral("btnLogin"))->click();
            return;
        }
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (const auto* main = qobject_cast<TfrmMerge*>(window); main && !main->UserName().isEmpty()) {
                typist.stop();
                std::fprintf(stderr, "Main window ready\n");
                std::fflush(stderr);
                ReadInputLine(stdin);
                application.Terminate(0);
            }
        }
    });
    typist.start();
    return RunZudAruvu(application);
}
