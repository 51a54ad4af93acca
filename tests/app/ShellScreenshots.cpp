// Takes the README's pictures of the shell's windows: the splash during the start-up, the
// about box and the report of an unexpected error, with the version data of the program
// and the site of the working folder. Run under Xvfb:
//   cd SITE && xvfb-run -a -s "-screen 0 1280x1024x24" shell_screenshots build/app/zudaruvu docs

#include "app/QvApplicationInfo.h"
#include "app/ZudApplication.h"
#include "app/fmAbout.h"
#include "app/fmErrorReport.h"
#include "app/fmSplash.h"
#include "data/ui/QvDBCommonUI.h"

#include <QDir>
#include <QPushButton>
#include <QTest>

#include <cstdio>

namespace {

bool Save(QWidget& window, const QString& fileName) {
    QTest::qWait(200);
    return window.grab().save(fileName, "PNG", 0);  // the smallest file
}

}  // namespace

int main(int argc, char** argv) {
    TZudApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "Usage: shell_screenshots ZUDARUVU OUTDIR (in a site folder)\n");
        return 2;
    }
    const QString program = QString::fromLocal8Bit(argv[1]);
    const QDir out(QString::fromLocal8Bit(argv[2]));
    const TQvApplicationInfo info;

    TfrmSplash splash(info);
    splash.SetFileName(program);
    splash.ShowProgress();
    ShowAndPaint(splash);
    splash.PrimaryStepIt(3, QStringLiteral("Opening Access"));
    splash.PrimaryStepIt(3, QStringLiteral("Opening Merge Interface"));
    const bool splashSaved = Save(splash, out.filePath(QStringLiteral("splash.png")));
    splash.close();

    TfrmAbout about(info, TSiteEnvironment::System());
    about.SetFilename(program);
    about.show();
    const bool aboutSaved = Save(about, out.filePath(QStringLiteral("about.png")));
    about.ShowFileVersions();
    const bool versionsSaved = Save(about, out.filePath(QStringLiteral("about-versions.png")));
    about.close();

    TErrorReport report;
    report.Error.Message = QStringLiteral("The database MNI answered: disk I/O error");
    report.FileName = QDir::current().filePath(QStringLiteral("log/zudaruvu_2024-05-02_10-15-00.log"));
    report.ScreenshotFileName = QStringLiteral("screenshot.png");
    report.Text = QStringLiteral("Error report\n...");
    TfrmErrorReport dialog(report, {true, false});
    dialog.show();
    const bool reportSaved = Save(dialog, out.filePath(QStringLiteral("error-report.png")));
    return splashSaved && aboutSaved && versionsSaved && reportSaved ? 0 : 1;
}
