// The splash and the about box on the offscreen platform.

#include "app/fmAbout.h"
#include "app/fmSplash.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SiteFixture.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

const QString Program = QStringLiteral(ZUDARUVU_EXE);

template <typename TWidget = QLabel>
TWidget& Child(const QWidget& parent, const char* name) {
    auto* child = parent.findChild<TWidget*>(QLatin1String(name));
    if (!child)
        throw std::runtime_error(std::string("no ") + name);
    return *child;
}

TEST(SplashTest, ThreeStepsFillTheBarWithTrimmedCaptions) {
    const TQvApplicationInfo info;
    TfrmSplash splash(info);
    EXPECT_EQ(splash.windowTitle(), QStringLiteral("Initializing..."));
    EXPECT_EQ(splash.MaxSteps(), 10);
    splash.ShowProgress();
    splash.show();
    for (const char* name : {"lblPROGRAM_GROUP", "lblMODULE_NAME", "lblVERSION_NO"})
        EXPECT_FALSE(Child(splash, name).isVisible()) << name << " waits for the first step";

    const struct {
        const char* Caption;
        int Position;
        const char* Shown;
    } steps[] = {{"Opening Access", 33, "Initializing [Opening Access]..."},
                 {"  Opening Merge Interface ", 66, "Initializing [Opening Merge Interface]..."},
                 {"Running application", 100, "Initializing [Running application]..."}};
    for (const auto& step : steps) {
        splash.PrimaryStepIt(3, QString::fromLatin1(step.Caption));
        EXPECT_EQ(Child<QProgressBar>(splash, "pbarPrimary").value(), step.Position) << step.Caption;
        EXPECT_EQ(Child(splash, "lblPrimaryCaption").text(), QLatin1String(step.Shown));
    }
    for (const char* name : {"lblPROGRAM_GROUP", "lblMODULE_NAME", "lblVERSION_NO"})
        EXPECT_TRUE(Child(splash, name).isVisible()) << name;
    // The one-argument step counts against MaxSteps.
    splash.SetMaxSteps(8);
    splash.PrimaryStepIt(QStringLiteral("More"));
    EXPECT_EQ(Child<QProgressBar>(splash, "pbarPrimary").value(), 50);
}

TEST(SplashTest, LabelsComeFromTheVersionDataUnlessTheApplicationNamesItself) {
    TQvApplicationInfo info;
    TfrmSplash splash(info);
    splash.SetFileName(Program);
    EXPECT_EQ(Child(splash, "lblPROGRAM_GROUP").text(), QStringLiteral("ZUD Aruvu Utility"));
    EXPECT_EQ(Child(splash, "lblMODULE_NAME").text(), QStringLiteral("Rareder Adidorariv Irovav"));
    EXPECT_EQ(Child(splash, "lblVERSION_NO").text(), QStringLiteral("Version 9.4.0.214"));

    info.LongName = QStringLiteral("Long Name");
    info.LongGroupName = QStringLiteral("Group");
    splash.SetFileName(QStringLiteral("/no/such/file"));
    EXPECT_EQ(splash.ProgramGroup(), QStringLiteral("Long Name"));
    EXPECT_EQ(splash.ModuleName(), QStringLiteral("Group"));
    EXPECT_EQ(Child(splash, "lblVERSION_NO").text(), QStringLiteral("Version Value Not Available"));
}

class AboutBoxTest : public ::testing::Test {
protected:
    const TQvApplicationInfo FInfo;
    TfrmAbout FAbout{FInfo, TTestSite::Shared().Environment()};

    QStringList Column(int column) const {
        QStringList texts;
        const QTreeWidget& list = Child<QTreeWidget>(FAbout, "lvFileVersions");
        for (int row = 0; row < list.topLevelItemCount(); ++row)
            texts.append(list.topLevelItem(row)->text(column));
        return texts;
    }
};

TEST_F(AboutBoxTest, NamesTheProgramItsVersionAndTheSiteFile) {
    FAbout.SetFilename(Program);
    FAbout.show();
    EXPECT_EQ(FAbout.windowTitle(), QStringLiteral("About ZUD Aruvu Utility"));
    EXPECT_EQ(Child(FAbout, "lblPROGRAM_GROUP").text(), QStringLiteral("Rareder Adidorariv Irovav"));
    EXPECT_EQ(Child(FAbout, "lblMODULE_NAME").text(), QStringLiteral("ZUD Aruvu Utility"));
    EXPECT_EQ(Child(FAbout, "lblVERSION_NO").text(), QStringLiteral("zudaruvu 9.4.0.214"));
    EXPECT_EQ(Child(FAbout, "lblQuorvaneIni").toolTip(),
              QFileInfo(TTestSite::Shared().IniFile()).canonicalFilePath());
    EXPECT_EQ(Child(FAbout, "lblDBAccessTypes").text(), QStringLiteral("SQL Server"));
    // The box shows the program's file while this test runs in another one, which has version data.
    EXPECT_TRUE(Child<QWidget>(FAbout, "pnlParentAppInfo").isVisible());
    EXPECT_EQ(Child(FAbout, "lblParentAppInfo").text(), QStringLiteral("test_app 1.2.3.4"));

    FAbout.hide();
    FAbout.SetFilename(QCoreApplication::applicationFilePath());
    FAbout.show();
    EXPECT_FALSE(Child<QWidget>(FAbout, "pnlParentAppInfo").isVisible())
        << "the box is in the program itself";
    EXPECT_EQ(FAbout.windowTitle(), QStringLiteral("About Shell tests"));
}

TEST_F(AboutBoxTest, FileVersionsListsTheLoadedModulesSortedByTheClickedColumn) {
    FAbout.show();
    ASSERT_FALSE(FAbout.FileVersionsShown());
    QTest::mouseClick(&Child<QWidget>(FAbout, "btnFileVersions"), Qt::LeftButton);
    ASSERT_TRUE(FAbout.FileVersionsShown());
    EXPECT_TRUE(Column(TfrmAbout::PathColumn).contains(QCoreApplication::applicationFilePath()));
    const auto sortedWithoutCase = [](QStringList texts, bool descending) {
        std::stable_sort(texts.begin(), texts.end(), [descending](const QString& a, const QString& b) {
            return descending ? b.compare(a, Qt::CaseInsensitive) < 0 : a.compare(b, Qt::CaseInsensitive) < 0;
        });
        return texts;
    };
    EXPECT_EQ(Column(TfrmAbout::NameColumn), sortedWithoutCase(Column(TfrmAbout::NameColumn), false));

    FAbout.ClickColumn(TfrmAbout::VersionColumn);
    EXPECT_FALSE(FAbout.SortDescending());
    EXPECT_EQ(Column(TfrmAbout::VersionColumn), sortedWithoutCase(Column(TfrmAbout::VersionColumn), false));
    FAbout.ClickColumn(TfrmAbout::VersionColumn);
    EXPECT_TRUE(FAbout.SortDescending());
    EXPECT_EQ(Column(TfrmAbout::VersionColumn), sortedWithoutCase(Column(TfrmAbout::VersionColumn), true));
    EXPECT_NE(Column(TfrmAbout::VersionColumn), sortedWithoutCase(Column(TfrmAbout::VersionColumn), false));
    FAbout.ClickColumn(TfrmAbout::NameColumn);
    EXPECT_EQ(FAbout.SortColumn(), TfrmAbout::NameColumn);
    EXPECT_FALSE(FAbout.SortDescending());

    // Esc goes back to the About page; a second one closes the box.
    QTest::keyClick(&FAbout, Qt::Key_Escape);
    EXPECT_FALSE(FAbout.FileVersionsShown());
    EXPECT_TRUE(FAbout.isVisible());
    QTest::keyClick(&FAbout, Qt::Key_Escape);
    EXPECT_FALSE(FAbout.isVisible());
}

}  // namespace
