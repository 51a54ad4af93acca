// Pictures of the driver-licence scan dialogs, for a look at them under a real display
// server: licence_screenshots FOLDER (run with xvfb-run).

#include "licence/ui/fmDriverLicenseScan.h"
#include "licence/ui/fmDriverLicenseScanCfg.h"
#include "tests/data/ScriptedLoginUI.h"
#include "tests/licence_ui/SerialPair.h"
#include "tests/support/Screenshots.h"

#include <QApplication>

#include <iostream>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const std::optional<QString> folder = ScreenshotFolder(argc, argv, "licence_screenshots");
    if (!folder)
        return 2;

    TScriptedLoginUI ui;
    TQvDriverLicenseInfo info;
    TfrmDriverLicenseScan scan(ui, info);
    scan.show();
    SaveScreenshot(scan, *folder, QStringLiteral("scan-ready"));

    const TSerialPair pair(3);
    scan.SetComPort(3);
    scan.SetComEnabled(true);
    pair.Send(
        "%GAATLANTA^DOE$JOHN$MICHAEL^1 MAIN ST^?;636010123456789=150819700704=?"
        "%0130301-1234 C RESTRICTNSENDR1510180BROBLU?");
    if (!QTest::qWaitFor(
            [&scan] { return scan.findChild<QWidget*>(QStringLiteral("btnAcceptScan"))->isEnabled(); }))
        std::cerr << "The scan did not complete.\n";
    SaveScreenshot(scan, *folder, QStringLiteral("scan-read"));

    TfrmDriverLicenseScanCfg configuration;
    configuration.SetComEnabled(true);
    configuration.show();
    SaveScreenshot(configuration, *folder, QStringLiteral("scan-configuration"));
    std::cout << ui.Messages.join(QStringLiteral("\n")).toStdString() << std::endl;
    return 0;
}
