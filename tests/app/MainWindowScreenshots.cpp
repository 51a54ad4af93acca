// Takes the README's pictures of the main window on the site of the working folder: search
// results with a selection, a group of duplicates, and an automatic merge in progress (which
// changes the site: use a copy). Run under Xvfb:
//   cd SITE && xvfb-run -a -s "-screen 0 1280x1024x24" main_window_screenshots docs

#include "ScriptedShellUI.h"

#include "app/Shell.h"
#include "app/ZudApplication.h"
#include "app/fmMerge.h"
#include "data/dmAccess.h"
#include "data/dmMastCfg.h"
#include "data/dmSharedINI.h"
#include "recordtypes/ui/MergeGridView.h"
#include "recordtypes/ui/RecordTypeAdapters.h"
#include "site/SiteRoutines.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include <cstdio>

namespace {

bool Save(TfrmMerge& window, const QString& fileName) {
    QTest::qWait(200);
    window.UpdateActions();
    return window.grab().save(fileName, "PNG", 0);  // the smallest file
}

void Trigger(TfrmMerge& window, const char* action) {
    window.UpdateActions();
    window.findChild<QAction*>(QLatin1String(action))->trigger();
    QTest::qWait(50);
}

void Select(QWidget& window, const QString& caption) {
    auto& tree = *window.findChild<QTreeWidget*>(QStringLiteral("tvMerge"));
    tree.setCurrentItem(tree.findItems(caption, Qt::MatchExactly).front());
}

}  // namespace

int main(int argc, char** argv) {
    TZudApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "Usage: main_window_screenshots OUTDIR (in a copy of a site folder)\n");
        return 2;
    }
    RegisterSiteRoutines();
    const QDir out(QString::fromLocal8Bit(argv[1]));
    TScriptedShellUI ui;
    TShell shell(application, ui, TSiteEnvironment::System());
    TDataModules modules;
    modules.dtmAccess = std::make_unique<TdtmAccess>(ui);
    modules.dtmMastCfg = std::make_unique<TdtmMastCfg>(ui, modules.dtmAccess.get());
    modules.dtmSharedINI = std::make_unique<TdtmSharedINI>(ui);
    TMergeUIRegistry registry;
    RegisterMergeUIClasses(registry);
    TfrmMerge window(shell, modules, registry);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;

    TMergeUI& names = *window.CurrentAdapter();
    names.SearchFrame()
        .findChild<QLineEdit*>(QStringLiteral("edtLName"))
        ->setText(QStringLiteral("LAWRENCE"));
    names.SearchFrame().actApply()->trigger();
    TMergeGridView& search = *names.MergeSearchView();
    for (int row : {0, 1}) {
        search.setCurrentIndex(search.model()->index(row, 0));
        Trigger(window, "actAddToSelection");
    }
    Trigger(window, "actSetMain");
    const bool searchSaved = Save(window, out.filePath(QStringLiteral("main-window.png")));

    Select(window, QStringLiteral("Vehicles"));
    Trigger(window, "actFindDuplicates");
    const bool groupSaved = Save(window, out.filePath(QStringLiteral("main-window-duplicates.png")));

    // The picture is taken while the third group merges.
    bool progressSaved = false;
    int groupsDone = 0;
    TMerge& merge = window.CurrentAdapter()->Merge();
    merge.OnProgress = [&, show = merge.OnProgress](int pos, int max, const QString& msg) {
        show(pos, max, msg);
        groupsDone += msg == u"Done";
        if (groupsDone == 2 && msg.startsWith(u"Find/Replace") && !progressSaved)
            progressSaved = Save(window, out.filePath(QStringLiteral("main-window-merging.png")));
    };
    ui.Login.ConfirmAnswers = {true};
    Trigger(window, "actAutoMerge");
    return searchSaved && groupSaved && progressSaved ? 0 : 1;
}
