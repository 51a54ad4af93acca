#include "app/fmPlaceholder.h"

#include "app/Shell.h"
#include "app/ZudApplication.h"
#include "data/dmMastCfg.h"
#include "merge/uMergeSettings.h"

#include <QAction>
#include <QLabel>
#include <QMenuBar>

namespace {

constexpr QSize ClientSize(640, 240);

}  // namespace

TfrmPlaceholder::TfrmPlaceholder(TShell& shell, TDataModules& modules) {
    setObjectName(QStringLiteral("frmPlaceholder"));
    setWindowTitle(ApplicationTitle.toString());
    resize(ClientSize);
    TQvConfigInfo& site = modules.dtmMastCfg->QvConfigInfo();
    shell.Help().SetHelpFile(SiteHelpFile(site));

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    QAction* exit = file->addAction(QStringLiteral("E&xit"), this, &QWidget::close);
    exit->setObjectName(QStringLiteral("actExit"));
    exit->setShortcut(QKeySequence(Qt::ALT | Qt::Key_X));
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    QAction* helpAction =
        help->addAction(QStringLiteral("&Help"), this, [&shell] { shell.Help().ShowHelp(); });
    helpAction->setObjectName(QStringLiteral("actHelp"));
    helpAction->setShortcut(QKeySequence(Qt::Key_F1));
    QAction* about = help->addAction(QStringLiteral("&About"), this, [&shell] { shell.ShowAbout(); });
    about->setObjectName(QStringLiteral("actAbout"));

    auto* text = new QLabel(QStringLiteral("<p><b>%1</b></p><p>Site configuration: %2</p>")
                                .arg(ApplicationTitle.toString(), site.QuorvaneIni().toHtmlEscaped()),
                            this);
    text->setObjectName(QStringLiteral("lblSite"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setMargin(16);
    setCentralWidget(text);
}

std::unique_ptr<QWidget> CreatePlaceholderMainWindow(TShell& shell, TDataModules& modules) {
    return std::make_unique<TfrmPlaceholder>(shell, modules);
}
