// What the main window adds to the work it shows, on a site of 20,000 persons, under the
// offscreen platform: a search of 1000 rows through the window (the frame's filters, the grid
// and its columns fitted) against opening the finished statement on its own; Add All To
// Selection of those rows with the grid fitted against the merge data's own operation; and
// what looking at the enabling rules costs each time the event loop goes idle.
//
//     QT_QPA_PLATFORM=offscreen bench_mainwindow [SITE]   # without a site one is built (about 5 s)

#include "app/Shell.h"
#include "app/ZudApplication.h"
#include "app/fmMerge.h"
#include "data/dmAccess.h"
#include "data/dmMastCfg.h"
#include "data/dmSharedINI.h"
#include "tests/app/ScriptedShellUI.h"
#include "tests/app/TestMergeUI.h"
#include "tests/support/SiteFixture.h"

#include <QAction>
#include <QDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

namespace {

using TTimer = std::chrono::steady_clock;

constexpr int Persons = 20000;
constexpr int Runs = 7;

double MedianMilliseconds(const std::function<void()>& work, const std::function<void()>& before = {}) {
    std::vector<double> times;
    for (int run = 0; run < Runs; ++run) {
        if (before)
            before();
        const auto start = TTimer::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(TTimer::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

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
    RegisterTestRecordTypes(registry, {QStringLiteral("Names")});
    TfrmMerge window(shell, modules, registry);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window) || !window.CurrentAdapter()) {
        std::fprintf(stderr, "the window did not come up\n");
        return 1;
    }
    auto& adapter = static_cast<TTestMergeUI&>(*window.CurrentAdapter());
    TMergeData& data = adapter.MergeData();
    QAction& search = *adapter.Frame().actApply();

    // Every person: the search stops at its limit of 1000 rows.
    const double windowSearch = MedianMilliseconds([&] { search.trigger(); });
    const int rows = data.SearchDataSet().RecordCount();
    TQvMSQuery alone;
    alone.SetConnection(&data.dbMerge());
    alone.SetSQL(data.SearchDataSet().SQL());
    const double aloneSearch = MedianMilliseconds([&] {
        alone.Close();
        alone.Open();
    });

    QAction& addAll = *window.findChild<QAction*>(QStringLiteral("actAddAllToSelection"));
    const auto clear = [&] { data.ClearSelection(); };
    const double windowAddAll = MedianMilliseconds(
        [&] {
            window.UpdateActions();
            addAll.trigger();
        },
        clear);
    const double aloneAddAll = MedianMilliseconds([&] { data.AddAllToSelection(); }, clear);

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
