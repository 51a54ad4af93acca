// The start-up on a copy of a generated site: the data modules in their order under the
// splash, the main window made by the factory, the splash freed whatever happens, and a
// failure on the way reported and ending the run with a status that is not 0.

#include "ScriptedShellUI.h"

#include "app/Shell.h"
#include "app/ZudApplication.h"
#include "app/ZudAruvu.h"
#include "app/fmSplash.h"
#include "data/dmAccess.h"
#include "data/dmMastCfg.h"
#include "data/dmSharedINI.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SiteFixture.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QStandardPaths>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

TfrmSplash* OpenSplash() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* splash = qobject_cast<TfrmSplash*>(window))
            return splash;
    }
    return nullptr;
}

// A window that tells whether it was shown.
class TShowRecorder : public QWidget {
public:
    explicit TShowRecorder(bool& shown) : FShown(shown) {}

protected:
    void showEvent(QShowEvent*) override { FShown = true; }

private:
    bool& FShown;
};

class EntrySequenceTest : public ::testing::Test {
protected:
    TZudApplication& Application() { return *qobject_cast<TZudApplication*>(QCoreApplication::instance()); }

    int Run(const TTestSite& site, const TMainWindowFactory& factory) {
        TShell shell(Application(), FUi, site.Environment());
        return RunEntrySequence(shell, factory);
    }

    const std::unique_ptr<TTestSite> FSite = TTestSite::Shared().Copy();
    TScriptedShellUI FUi;
};

TEST_F(EntrySequenceTest, MakesTheDataModulesThenTheMainWindowUnderTheSplash) {
    QString caption;
    int position = -1;
    bool modulesMade = false;
    const int status = Run(*FSite, [&](TShell& shell, TDataModules& modules) {
        modulesMade = modules.dtmAccess && modules.dtmMastCfg && modules.dtmSharedINI;
        if (const TfrmSplash* splash = OpenSplash()) {
            caption = splash->findChild<QLabel*>(QStringLiteral("lblPrimaryCaption"))->text();
            position = splash->findChild<QProgressBar*>(QStringLiteral("pbarPrimary"))->value();
        }
        auto window = std::make_unique<QWidget>();
        // The window ends the run from the message loop.
        QTimer::singleShot(0, window.get(), [&shell] { shell.Application().Terminate(7); });
        return window;
    });
    EXPECT_EQ(status, 7);
    EXPECT_TRUE(modulesMade);
    EXPECT_EQ(caption, QStringLiteral("Initializing [Opening Merge Interface]..."));
    EXPECT_EQ(position, 66);
    EXPECT_EQ(OpenSplash(), nullptr);
    EXPECT_TRUE(FUi.Reports.empty());
}

TEST_F(EntrySequenceTest, AStartThatMustEndBeforeTheMessageLoopReturnsItsStatus) {
    bool shown = false;
    const int status = Run(*FSite, [&shown](TShell& shell, TDataModules&) {
        shell.Application().Terminate(4);
        return std::make_unique<TShowRecorder>(shown);
    });
    EXPECT_EQ(status, 4);
    EXPECT_FALSE(shown) << "the window never showed, no message loop ran";
}

TEST_F(EntrySequenceTest, AFailureIsReportedAndEndsTheRun) {
    bool splashAtReport = true;
    FUi.WhileReportShown = [&splashAtReport] { splashAtReport = OpenSplash() != nullptr; };
    const int status = Run(*FSite, [](TShell&, TDataModules&) -> std::unique_ptr<QWidget> {
        throw std::runtime_error("the main window fell over");
    });
    EXPECT_EQ(status, StartupFailed);
    ASSERT_EQ(FUi.Reports.size(), 1u);
    EXPECT_EQ(FUi.Reports[0].Error.Message, QStringLiteral("the main window fell over"));
    EXPECT_FALSE(splashAtReport) << "the splash goes before the report is shown";
}

TEST_F(EntrySequenceTest, ABrokenSiteIsReportedInItsLogFolder) {
    QFile configuration(QDir(FSite->Folder()).filePath(QStringLiteral("db/Cfg.sqlite")));
    ASSERT_TRUE(configuration.open(QIODevice::WriteOnly | QIODevice::Truncate));
    configuration.write(QByteArray(4096, 'x'));
    configuration.close();
    bool windowMade = false;
    const int status = Run(*FSite, [&windowMade](TShell&, TDataModules&) {
        windowMade = true;
        return std::make_unique<QWidget>();
    });
    EXPECT_NE(status, 0);
    EXPECT_FALSE(windowMade);
    EXPECT_EQ(OpenSplash(), nullptr);
    ASSERT_EQ(FUi.Reports.size(), 1u);
    EXPECT_EQ(QFileInfo(FUi.Reports[0].FileName).absolutePath(),
              QDir(FSite->Folder()).filePath(QStringLiteral("log")));
}

TEST_F(EntrySequenceTest, WithoutASiteTheReportGoesToTheUsersFolder) {
    QStandardPaths::setTestModeEnabled(true);
    const QString userFolder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    TShell shell(Application(), FUi, {QDir::rootPath(), [] { return std::vector<TMountedVolume>{}; }});
    const int status =
        RunEntrySequence(shell, [](TShell&, TDataModules&) { return std::make_unique<QWidget>(); });
    EXPECT_EQ(status, StartupFailed);
    ASSERT_EQ(FUi.Reports.size(), 1u);
    EXPECT_EQ(FUi.Reports[0].Error.ExceptionClass, QStringLiteral("EIniFileError"));
    EXPECT_TRUE(FUi.Reports[0].FileName.startsWith(userFolder + u'/'))
        << FUi.Reports[0].FileName.toStdString();
    QDir(userFolder).removeRecursively();
    QStandardPaths::setTestModeEnabled(false);
}

}  // namespace
