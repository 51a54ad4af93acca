// Pictures of the employee lookup on a generated site, for a look at it under a real display
// server: lookup_screenshots FOLDER (run with xvfb-run).

#include "data/dmMastCfg.h"
#include "search/ui/faVAZSearch.h"
#include "search/ui/fmSearchEmpMast.h"
#include "tests/data/ScriptedLoginUI.h"
#include "tests/search/SearchTestSite.h"
#include "tests/support/Screenshots.h"

#include <QApplication>

#include <iostream>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const std::optional<QString> folder = ScreenshotFolder(argc, argv, "lookup_screenshots");
    if (!folder)
        return 2;

    TScriptedLoginUI ui;
    const TTestSite& site = TTestSite::Shared();
    TdtmMastCfg mastCfg(ui, nullptr, site.Environment());
    const TSearchContext context{ui, mastCfg, nullptr};
    TSearchConnection employees(site.Environment(), QStringLiteral("EmpMast"));
    const QString officer =
        employees.Column(QStringLiteral("SELECT PerNo FROM EmpMast WHERE CallNo = 'S110'")).value(0);

    TfrmSearchEmpMast lookup(context);
    lookup.Prepare(QStringLiteral("Agency Case Officer"), employees.Database(), officer, QChar(),
                   TqvSearchField::sfName, {});
    lookup.show();
    SaveScreenshot(lookup, *folder, QStringLiteral("lookup-officer"));

    TfrmSearchEmpMast byUnit(context);
    byUnit.Prepare(QStringLiteral("Agency Case Officer"), employees.Database(), {}, u'p',
                   TqvSearchField::sfUnit, {});
    byUnit.show();
    SaveScreenshot(byUnit, *folder, QStringLiteral("lookup-unit"));
    std::cout << ui.Messages.join(QStringLiteral("\n")).toStdString() << std::endl;
    return 0;
}
