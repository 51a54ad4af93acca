// Pictures of the driver-licence scan dialogs, for a look at them under a real display
// server: licence_screenshots FOLDER (run with xvfb-run).

#include "licence/fmDriverLicenseScan.h"
#include "licence/fmDriverLicenseScanCfg.h"
#include "tests/data/ScriptedLoginUI.h"
#include "tests/licence_ui/SerialPair.h"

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
        std::cerr << "usage: licence_screenshots FOLDER\n";
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);

    TScriptedLoginUI ui;
    TQvDriverLicenseInfo info;
    TfrmDriverLicenseScan scan(ui, info);
    scan.show();
    Save(scan, folder, QStringLiteral("scan-ready"));

    const TSerialPair pair(3);
    scan.SetComPort(3);
    scan.SetComEnabled(true);
    pair.Send(
        "%GAATLANTA^DOE$JOHN$MICHAEL^1 MAIN ST^?;636010123456789=150819700704=?"
        "%0130301-1234 C RESTRICTNSENDR1510180BROBLU?");
    if (!QTest::qWaitFor(
            [&scan] { return scan.findChild<QWidget*>(QStringLiteral("btnAcceptScan"))->isEnabled(); }))
        std::cerr << "The scan did not complete.\n";
    Save(scan, folder, QStringLiteral("scan-read"));

    TfrmDriverLicenseScanCfg configuration;
    configuration.SetComEnabled(true);
    configuration.show();
    Save(configuration, folder, QStringLiteral("scan-configuration"));
    std::cout << ui.Messages.join(QStringLiteral("\n")).toStdString() << std::endl;
    return 0;
}
