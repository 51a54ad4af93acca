// What the main window adds to the work it shows, on a site of 20,000 persons, under the
// offscreen platform: a search of 1000 persons through the window (the person frame's
// filters, the grid and its columns fitted) against opening the finished statement on its own; Add All To
// Selection of those rows with the grid fitted against the merge data's own operation; and
// what looking at the enabling rules costs each time the event loop goes idle.
//
//     QT_QPA_PLATFORM=offscreen bench_mainwindow [SITE]   # without a site one is built (about 5 s)

#include "app/Shell.h"
#include "app/ZudApplication.h"
#include "app/fmMerge.h"
#include "bench/MedianTime.h"
#include "data/dmAccess.h"
#include "data/dmMastCfg.h"
#include "data/dmSharedINI.h"
#include "recordtypes/ui/RecordTypeAdapters.h"
#include "tests/app/ScriptedShellUI.h"
#include "tests/support/SiteFixture.h"

#include <QAction>
#include <QDir>
#include <QTest>

#include <chrono>
#include <cstdio>

namespace {

using TTimer = std::chrono::steady_clock;

constexpr int Persons = 20000;
constexpr int Runs = 7;

void Row(const char* name, double window, double alone) {
    std::printf("%-28s %14.2f %14.2f %8.2f\n", name, window, alone, window / alone);
}

}  // namespace

int main(int argc, char** argv) {
    TZudApplication application(argc, argv);
    std::unique_ptr<TTestSite> built;
    QString folder = argc > 1 ? QDir(QString::fromLocal8Bit(argv[1])).absolutePath() : QString();
    if (folder.isEmpty()) {
        std::printf("building a site of %d persons ...\n", Persons);
        TSiteBuildOptions options = TTestSite::SmallSiteOptions();
        options.Seed.Persons = Persons;
        built = std::make_unique<TTestSite>(options);
        folder = built->Folder();
    }
    const TSiteEnvironment environment = SiteEnvironment(folder);
    TScriptedShellUI ui;
    TShell shell(application, ui, environment);
    TDataModules modules;
    modules.dtmAccess = std::make_unique<TdtmAccess>(ui, environment);
    modules.dtmMastCfg = std::make_unique<TdtmMastCfg>(ui, modules.dtmAccess.get(), environment);
    modules.dtmSharedINI = std::make_unique<TdtmSharedINI>(ui, environment);
    TMergeUIRegistry registry;
    RegisterMergeUIClasses(registry);
    TfrmMerge window(shell, modules, registry);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window) || !window.CurrentAdapter()) {
        std::fprintf(stderr, "the window did not come up\n");
        return 1;
    }
    TMergeUI& adapter = *window.CurrentAdapter();
    TMergeData& data = adapter.MergeData();
    QAction& search = *adapter.SearchFrame().actApply();

    // Every person: the search stops at its limit of 1000 rows.
    const double windowSearch = MedianMilliseconds(Runs, [&] { search.trigger(); });
    const int rows = data.SearchDataSet().RecordCount();
    TQvMSQuery alone;
    alone.SetConnection(&data.dbMerge());
    alone.SetSQL(data.SearchDataSet().SQL());
    const double aloneSearch = MedianMilliseconds(Runs, [&] {
        alone.Close();
        alone.Open();
    });

    // Each run starts from an empty selection.
    QAction& addAll = *window.findChild<QAction*>(QStringLiteral("actAddAllToSelection"));
    const double windowAddAll = MedianMilliseconds(Runs, [&] {
        data.ClearSelection();
        window.UpdateActions();
        addAll.trigger();
    });
    const double aloneAddAll = MedianMilliseconds(Runs, [&] {
        data.ClearSelection();
        data.AddAllToSelection();
    });

    constexpr int Idles = 100000;
    const auto start = TTimer::now();
    for (int i = 0; i < Idles; ++i)
        window.UpdateActions();
    const double idle = std::chrono::duration<double, std::micro>(TTimer::now() - start).count() / Idles;

    std::printf("%-28s %14s %14s %8s\n", "", "window (ms)", "alone (ms)", "ratio");
    Row(QStringLiteral("search, %1 rows").arg(rows).toLatin1().constData(), windowSearch, aloneSearch);
    Row("add all to the selection", windowAddAll, aloneAddAll);
    std::printf("\nthe enabling rules at idle: %.2f us a time\n", idle);
    return 0;
}
