// Pictures of the employee lookup on a generated site, for a look at it under a real display
// server: lookup_screenshots FOLDER (run with xvfb-run).

#include "data/dmMastCfg.h"
#include "search/faVAZSearch.h"
#include "search/fmSearchEmpMast.h"
#include "tests/data/ScriptedLoginUI.h"
#include "tests/search/SearchTestSite.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTest>

#include <iostream>

namespace {

void Save(QWidget& widget, const QString& folder, const QString& name) {
    QTest::qWait(50);
    widget.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc < 2) {
        std::cerr << "usage: lookup_screenshots FOLDER\n";
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);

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
    Save(lookup, folder, QStringLiteral("lookup-officer"));

    TfrmSearchEmpMast byUnit(context);
    byUnit.Prepare(QStringLiteral("Agency Case Officer"), employees.Database(), {}, u'p',
                   TqvSearchField::sfUnit, {});
    byUnit.show();
    Save(byUnit, folder, QStringLiteral("lookup-unit"));
    std::cout << ui.Messages.join(QStringLiteral("\n")).toStdString() << std::endl;
    return 0;
}
