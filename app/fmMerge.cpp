#include "app/fmMerge.h"

#include "app/MergeSplitter.h"
#include "app/QvHtmlHelp.h"
#include "app/Shell.h"
#include "app/ShellUI.h"
#include "app/ZudApplication.h"
#include "app/ZudAruvu.h"
#include "data/WaitCursor.h"
#include "data/dmAccess.h"
#include "data/dmMastCfg.h"
#include "data/dmSharedINI.h"
#include "data/ui/QvDBCommonUI.h"
#include "data/ui/QvDataSetModel.h"
#include "merge/uMergeSettings.h"
#include "recordtypes/OutsideLibrary.h"
#include "recordtypes/ui/MergeGridView.h"
#include "search/ui/faSavedSearches.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int TreeWidth = 96;
constexpr int TreeMinimumWidth = 70;
constexpr int MergePanelMinimumWidth = 799;
// The window as it opens, which is also the smallest it gets: wide enough for the tree beside
// the merge panel at its least (96 + 5 + 799).
constexpr QSize WindowSize(900, 600);
constexpr int TitleHeight = 20;
constexpr int SearchHeight = 150;
constexpr int SearchMinimumHeight = 134;
constexpr int SavedSearchesWidth = 148;
constexpr int ButtonBarHeight = 30;
constexpr int ToolButtonSize = 24;
constexpr int TreePictureSize = 16;

const QString LoginCaption = QStringLiteral("ZUD ARUVU UTILITY");
const QString NoRightsText =
    QStringLiteral("Insufficient Rights to Access this Module... Contact your System Administrator.");
const QString ExitQuestion = QStringLiteral("Are you sure you want to exit?");
const QString TooFewText = QStringLiteral("You must select at least two records to merge.");
const QString MergeQuestion = QStringLiteral("Merge the selected records? This action is not reversible!");
const QString StartQuestion = QStringLiteral("Start at the first record?");
const QString ClearQuestion = QStringLiteral("Remove all from selection?");
const QString NoDuplicatesText = QStringLiteral("No duplicates were found.");
const QString SearchResultsCaption = QStringLiteral("Search Results");
const QString DuplicatesCaption = QStringLiteral("Duplicates: Group %1 of %2 (%3 records)");

QKeySequence Ctrl(QChar key) {
    return QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key(key.unicode())));
}

bool HasRow(const TDataSet& dataSet) {
    return dataSet.Active() && dataSet.RecNo() >= 0;
}

// Search, Save Search and Clear: the frame's, in the main window's menu.
QList<QAction*> FrameActions(const TfraVAZSearch& frame) {
    return {frame.actApply(), frame.actSave(), frame.actClearAll()};
}

}  // namespace

QKeySequence ChooseApplicationShortcut(const QString& caption, const QList<QKeySequence>& taken) {
    QString keys;
    for (const QChar character : caption.toUpper()) {
        if ((character >= u'A' && character <= u'Z') || (character >= u'0' && character <= u'9'))
            keys.append(character);
    }
    for (char16_t key = u'A'; key <= u'Y'; ++key)
        keys.append(QChar(key));
    for (const QChar key : keys) {
        if (!taken.contains(Ctrl(key)))
            return Ctrl(key);
    }
    return {};
}

TfrmMerge::TfrmMerge(TShell& shell, TDataModules& modules, const TMergeUIRegistry& registry)
    : FShell(shell), FModules(modules) {
    setObjectName(QStringLiteral("frmMerge"));
    setWindowTitle(ApplicationTitle.toString());
    FShell.Help().SetHelpFile(SiteHelpFile(modules.dtmMastCfg->QvConfigInfo()));
    BuildActions();
    BuildLayout();
    BuildMenus();
    FFindShortcut = FactFind->shortcut();

    const TMergeUIContext context{{FShell.Ui(), *modules.dtmMastCfg, modules.dtmAccess.get()},
                                  FShell.Environment(),
                                  [sharedSettings = modules.dtmSharedINI.get()](
                                      const QString& group, const QString& id, const QString& defaultValue) {
                                      return sharedSettings->GetStringValue(group, id, defaultValue);
                                  }};
    for (const TMergeUIRegistry::TEntry& entry : registry.Entries()) {
        try {
            AddAdapter(entry, context);
        } catch (...) {
            FShell.Reporter().HandleException(std::current_exception());
        }
    }

    setMinimumSize(WindowSize);
    resize(WindowSize);
    CenterOnScreen(this);
    connect(qApp, &QApplication::focusChanged, this, [this] { UpdateFindShortcut(); });
    // The records system's viewers open as windows of this one, and close with it.
    SetOwnerWindowProvider([this] { return static_cast<TOwnerWindowHandle>(winId()); });
    // The enabling rules are looked at whenever the event loop has nothing left to do.
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            &TfrmMerge::UpdateActions);
    UpdateActions();
}

TfrmMerge::~TfrmMerge() {
    SetOwnerWindowProvider({});
}

// ---- construction ----

QAction* TfrmMerge::NewAction(const char* name, const QString& caption, const QString& hint,
                              std::function<void()> handler) {
    auto* action = new QAction(caption, this);
    action->setObjectName(QLatin1String(name));
    if (!hint.isEmpty())
        action->setToolTip(hint);
    // The keys work anywhere in the window, also for actions in no menu.
    addAction(action);
    connect(action, &QAction::triggered, this, [this, handler = std::move(handler)] { Run(handler); });
    return action;
}

void TfrmMerge::BuildActions() {
    const auto icon = [this](QStyle::StandardPixmap pixmap) { return style()->standardIcon(pixmap); };
    FactExit = NewAction("actExit", QStringLiteral("E&xit"), {}, [this] { close(); });
    FactExit->setShortcuts({QKeySequence(Qt::ALT | Qt::Key_X), QKeySequence(Qt::Key_Escape)});
    FactMerge = NewAction("actMerge", QStringLiteral("&Merge"), QStringLiteral("Merge Selected Records"),
                          [this] { actMergeExecute(); });
    FactMerge->setShortcut(QKeySequence(Qt::ALT | Qt::Key_M));
    FactMerge->setIcon(icon(QStyle::SP_DialogApplyButton));
    FactViewRecord = NewAction("actViewRecord", QStringLiteral("&View Record"), QStringLiteral("View Record"),
                               [this] { actViewRecordExecute(); });
    FactViewRecord->setIcon(icon(QStyle::SP_FileDialogInfoView));
    FactAddToSelection =
        NewAction("actAddToSelection", QStringLiteral("&Add To Selection"),
                  QStringLiteral("Add To Selection"), [this] { actAddToSelectionExecute(); });
    FactAddToSelection->setIcon(icon(QStyle::SP_ArrowDown));
    FactAddAllToSelection = NewAction("actAddAllToSelection", QStringLiteral("A&dd All To Selection"), {},
                                      [this] { actAddAllToSelectionExecute(); });
    FactSetMain = NewAction("actSetMain", QStringLiteral("&Mark As Main"), QStringLiteral("Mark As Main"),
                            [this] { actSetMainExecute(); });
    FactSetMain->setIcon(icon(QStyle::SP_DialogYesButton));
    FactRemoveFromSelection =
        NewAction("actRemoveFromSelection", QStringLiteral("&Remove From Selection"),
                  QStringLiteral("Remove From Selection"), [this] { actRemoveFromSelectionExecute(); });
    FactRemoveFromSelection->setIcon(icon(QStyle::SP_ArrowUp));
    FactClearSelectionList =
        NewAction("actClearSelectionList", QStringLiteral("&Clear List"), QStringLiteral("Clear List"),
                  [this] { actClearSelectionListExecute(); });
    FactClearSelectionList->setIcon(icon(QStyle::SP_DialogResetButton));
    FactFindDuplicates = NewAction("actFindDuplicates", QStringLiteral("Find &Duplicates"),
                                   QStringLiteral("Find Duplicates"), [this] { actFindDuplicatesExecute(); });
    FactFindDuplicates->setIcon(icon(QStyle::SP_FileDialogContentsView));
    FactShowFirstGroup = NewAction("actShowFirstGroup", QStringLiteral("Show &First Group"),
                                   QStringLiteral("Show First Group"),
                                   [this] { ShowGroup(&TMerge::FindFirstGroupOfDuplicates); });
    FactShowFirstGroup->setIcon(icon(QStyle::SP_MediaSkipBackward));
    FactShowPreviousGroup = NewAction("actShowPreviousGroup", QStringLiteral("Show &Previous Group"),
                                      QStringLiteral("Show Previous Group"),
                                      [this] { ShowGroup(&TMerge::FindPreviousGroupOfDuplicates); });
    FactShowPreviousGroup->setIcon(icon(QStyle::SP_MediaSeekBackward));
    FactShowNextGroup =
        NewAction("actShowNextGroup", QStringLiteral("Show &Next Group"), QStringLiteral("Show Next Group"),
                  [this] { ShowGroup(&TMerge::FindNextGroupOfDuplicates); });
    FactShowNextGroup->setIcon(icon(QStyle::SP_MediaSeekForward));
    FactAutoMerge = NewAction("actAutoMerge", QStringLiteral("&Auto Merge"), QStringLiteral("Auto Merge"),
                              [this] { actAutoMergeExecute(); });
    FactAutoMerge->setIcon(icon(QStyle::SP_BrowserReload));
    FactStopMerge =
        NewAction("actStopMerge", QStringLiteral("Stop Merge"), QStringLiteral("Stop Merge Process"), [this] {
            if (FCurrentAdapter)
                FCurrentAdapter->Merge().Canceled = true;
        });
    FactStopMerge->setIcon(icon(QStyle::SP_BrowserStop));
    FactAbout = NewAction("actAbout", QStringLiteral("&About"), {}, [this] { FShell.ShowAbout(); });
    FactFind = NewAction("actFind", QStringLiteral("Find"), {}, [this] {
        if (FCurrentAdapter)
            FCurrentAdapter->SearchFrame().FocusFirstSearchField();
    });
    FactFind->setShortcut(QKeySequence(Qt::Key_Space));
    FactHelp = NewAction("actHelp", QStringLiteral("&Help"), {}, [this] { FShell.Help().ShowHelp(); });
    FactHelp->setShortcut(QKeySequence(Qt::Key_F1));
}

void TfrmMerge::BuildLayout() {
    auto* toolBar = addToolBar(QStringLiteral("ZUD Aruvu"));
    toolBar->setObjectName(QStringLiteral("tlbZUDAruvu"));
    toolBar->setMovable(false);
    toolBar->setIconSize(QSize(ToolButtonSize, ToolButtonSize));
    toolBar->addActions({FactFindDuplicates, FactShowFirstGroup, FactShowPreviousGroup, FactShowNextGroup});
    toolBar->addSeparator();
    toolBar->addActions({FactAddToSelection, FactRemoveFromSelection, FactClearSelectionList, FactSetMain});
    toolBar->addSeparator();
    toolBar->addActions({FactMerge, FactAutoMerge, FactStopMerge});
    toolBar->addSeparator();
    toolBar->addAction(FactViewRecord);

    FtvMerge = new QTreeWidget;
    FtvMerge->setObjectName(QStringLiteral("tvMerge"));
    FtvMerge->setHeaderHidden(true);
    FtvMerge->setRootIsDecorated(false);
    FtvMerge->setIndentation(0);
    FtvMerge->setIconSize(QSize(TreePictureSize, TreePictureSize));
    FtvMerge->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FtvMerge->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The record type in use stays marked when the focus is elsewhere.
    QPalette treePalette = FtvMerge->palette();
    for (const QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        treePalette.setColor(QPalette::Inactive, role, treePalette.color(QPalette::Active, role));
    FtvMerge->setPalette(treePalette);
    // Nothing is shown before the login: the tree takes its first node when it gets the focus.
    connect(FtvMerge, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item && !FUserName.isEmpty())
            Run([this, caption = item->text(0)] { SelectRecordType(caption); });
    });
    auto* pnlTree = new QWidget;
    pnlTree->setObjectName(QStringLiteral("pnlTree"));
    pnlTree->setMinimumWidth(TreeMinimumWidth);
    auto* treeLayout = new QVBoxLayout(pnlTree);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    treeLayout->addWidget(FtvMerge);

    FpnlTitle = new QLabel;
    FpnlTitle->setObjectName(QStringLiteral("pnlTitle"));
    FpnlTitle->setFixedHeight(TitleHeight);
    FpnlTitle->setAutoFillBackground(true);
    QPalette titlePalette = FpnlTitle->palette();
    titlePalette.setColor(QPalette::Window, titlePalette.color(QPalette::Active, QPalette::Highlight));
    titlePalette.setColor(QPalette::WindowText,
                          titlePalette.color(QPalette::Active, QPalette::HighlightedText));
    FpnlTitle->setPalette(titlePalette);
    QFont titleFont = FpnlTitle->font();
    titleFont.setBold(true);
    FpnlTitle->setFont(titleFont);

    FpnlSearch = new QStackedWidget;
    FpnlSearch->setObjectName(QStringLiteral("pnlSearch"));
    FpnlSearch->setMinimumHeight(SearchMinimumHeight);

    FdbgrSearch = new QStackedWidget;
    FdbgrSearch->setObjectName(QStringLiteral("dbgrSearch"));
    FfraSavedSearches = new TfraSavedSearches(FShell.Ui(), FModules.dtmAccess.get());
    FfraSavedSearches->setMinimumWidth(SavedSearchesWidth / 2);
    FfraSavedSearches->SetUseWindowsFontsAndColors(true);
    FfraSavedSearches->OnOpenSearch = [this](const QString& searchState) {
        Run([this, searchState] { OpenSavedSearch(searchState); });
    };
    auto* resultsSplitter = new QSplitter(Qt::Horizontal);
    resultsSplitter->setObjectName(QStringLiteral("spSavedSearches"));
    resultsSplitter->setChildrenCollapsible(false);
    resultsSplitter->addWidget(FdbgrSearch);
    resultsSplitter->addWidget(FfraSavedSearches);
    resultsSplitter->setStretchFactor(0, 1);
    resultsSplitter->setStretchFactor(1, 0);
    resultsSplitter->setSizes({WindowSize.width(), SavedSearchesWidth});
    FgbSearch = new QGroupBox(SearchResultsCaption);
    FgbSearch->setObjectName(QStringLiteral("gbSearch"));
    auto* searchLayout = new QVBoxLayout(FgbSearch);
    searchLayout->setContentsMargins(4, 2, 4, 4);
    searchLayout->addWidget(resultsSplitter);

    FdbgrSelection = new QStackedWidget;
    FdbgrSelection->setObjectName(QStringLiteral("dbgrSelection"));
    FgbSelection = new QGroupBox(QStringLiteral("Selection"));
    FgbSelection->setObjectName(QStringLiteral("gbSelection"));
    auto* selectionLayout = new QVBoxLayout(FgbSelection);
    selectionLayout->setContentsMargins(4, 2, 4, 4);
    selectionLayout->addWidget(FdbgrSelection);

    // The search results and the selection share the grid panel's height half and half.
    auto* pnlGrids = new QWidget;
    pnlGrids->setObjectName(QStringLiteral("pnlGrids"));
    auto* gridsLayout = new QVBoxLayout(pnlGrids);
    gridsLayout->setContentsMargins(0, 0, 0, 0);
    gridsLayout->addWidget(FgbSearch, 1);
    gridsLayout->addWidget(FgbSelection, 1);

    auto* searchSplitter = new QSplitter(Qt::Vertical);
    searchSplitter->setObjectName(QStringLiteral("spSearch"));
    searchSplitter->setChildrenCollapsible(false);
    searchSplitter->addWidget(FpnlSearch);
    searchSplitter->addWidget(pnlGrids);
    searchSplitter->setStretchFactor(0, 0);
    searchSplitter->setStretchFactor(1, 1);
    searchSplitter->setSizes({SearchHeight, WindowSize.height()});

    auto* pnlMerge = new QWidget;
    pnlMerge->setObjectName(QStringLiteral("pnlMerge"));
    pnlMerge->setMinimumWidth(MergePanelMinimumWidth);
    auto* mergeLayout = new QVBoxLayout(pnlMerge);
    mergeLayout->setContentsMargins(0, 0, 0, 0);
    mergeLayout->setSpacing(0);
    mergeLayout->addWidget(FpnlTitle);
    mergeLayout->addWidget(searchSplitter, 1);

    FspMerge = new TMergeSplitter(pnlTree, pnlMerge);
    FspMerge->setSizes({TreeWidth, WindowSize.width() - TreeWidth});

    FlblProgress = new QLabel;
    FlblProgress->setObjectName(QStringLiteral("lblProgress"));
    FpbProgress = new QProgressBar;
    FpbProgress->setObjectName(QStringLiteral("pbProgress"));
    FpbProgress->setRange(0, 100);
    FbtnStopMerge = new QPushButton(QStringLiteral("Stop Merge"));
    FbtnStopMerge->setObjectName(QStringLiteral("btnStopMerge"));
    FbtnMerge = new QPushButton(QStringLiteral("&Merge"));
    FbtnMerge->setObjectName(QStringLiteral("btnMerge"));
    // Alt+M belongs to the Merge action; the button shows the letter without taking the key.
    FbtnMerge->setShortcut({});
    for (auto [button, action] : {std::pair{FbtnStopMerge, FactStopMerge}, std::pair{FbtnMerge, FactMerge}}) {
        button->setToolTip(action->toolTip());
        BindButtonToAction(button, action);
    }
    auto* pnlButtons = new QWidget;
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    pnlButtons->setFixedHeight(ButtonBarHeight);
    auto* buttonsLayout = new QHBoxLayout(pnlButtons);
    buttonsLayout->setContentsMargins(4, 2, 4, 2);
    buttonsLayout->addWidget(FlblProgress, 2);
    buttonsLayout->addWidget(FpbProgress, 1);
    buttonsLayout->addStretch();
    for (QPushButton* button : {FbtnStopMerge, FbtnMerge}) {
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        buttonsLayout->addWidget(button);
    }
    FlblProgress->hide();
    FpbProgress->hide();

    auto* central = new QWidget;
    auto* centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    centralLayout->setSpacing(0);
    centralLayout->addWidget(FspMerge, 1);
    centralLayout->addWidget(pnlButtons);
    setCentralWidget(central);

    FpmSearch = new QMenu(this);
    FpmSearch->setObjectName(QStringLiteral("pmSearch"));
    FpmSearch->addActions({FactAddToSelection, FactAddAllToSelection, FactViewRecord});
    FpmSearch->setDefaultAction(FactAddToSelection);
    FpmSelection = new QMenu(this);
    FpmSelection->setObjectName(QStringLiteral("pmSelection"));
    FpmSelection->addAction(FactSetMain);
    FpmSelection->addSeparator();
    FpmSelection->addActions({FactRemoveFromSelection, FactClearSelectionList});
    FpmSelection->setDefaultAction(FactSetMain);
}

void TfrmMerge::BuildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("miFile"));
    file->addAction(FactExit);
    FmiApplication = menuBar()->addMenu(QStringLiteral("&Application"));
    FmiApplication->setObjectName(QStringLiteral("miApplication"));
    FmiOptions = menuBar()->addMenu(QStringLiteral("&Options"));
    FmiOptions->setObjectName(QStringLiteral("miOptions"));
    FmiOptions->addAction(FactFind);
    FmiOptionsSearchEnd = FmiOptions->addSeparator();
    FmiOptions->addActions(
        {FactFindDuplicates, FactShowFirstGroup, FactShowPreviousGroup, FactShowNextGroup});
    FmiOptions->addSeparator();
    FmiOptions->addAction(FactMerge);
    // The menu names the automatic merge its own way; the item runs the action and follows its state.
    QAction* miAutoMerge =
        FmiOptions->addAction(QStringLiteral("Run &Auto Merge"), FactAutoMerge, &QAction::trigger);
    miAutoMerge->setObjectName(QStringLiteral("miAutoMerge"));
    connect(FactAutoMerge, &QAction::enabledChanged, miAutoMerge, &QAction::setEnabled);
    FmiOptions->addSeparator();
    FmiOptions->addAction(FactViewRecord);
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("miHelp"));
    help->addActions({FactHelp, FactAbout});
}

void TfrmMerge::AddAdapter(const TMergeUIRegistry::TEntry& entry, const TMergeUIContext& context) {
    std::unique_ptr<TMergeUI> created = entry.AdapterClass(context);
    TMergeUI& adapter = *created;
    FAdapters[entry.Caption] = std::move(created);
    try {
        adapter.Merge().LoadMergeTables();
        adapter.Validate();
    } catch (...) {
        // A merge must not run on a configuration that does not hold: the program ends.
        FShell.Reporter().HandleException(std::current_exception());
        FShell.Application().Terminate(StartupFailed);
    }
    AddApplicationEntry(entry.Caption, adapter.AppBitmap());
    adapter.SearchFrame().InitializeDataset(&adapter.MergeData().SearchDataSet());
    adapter.CreateGridView(this);
    adapter.SearchState = TSearchState::ssNothing;
    FpnlSearch->addWidget(&adapter.SearchFrame());
    FdbgrSearch->addWidget(adapter.MergeSearchView());
    FdbgrSelection->addWidget(adapter.MergeSelectionView());
    ConnectAdapter(adapter);
}

void TfrmMerge::ConnectAdapter(TMergeUI& adapter) {
    TfraVAZSearch& frame = adapter.SearchFrame();
    frame.SetApplyHandler([this] { SearchButtonClicked(); });
    frame.OnSaveSearch = [this](const QString& searchState, const QString& searchSummary) {
        FfraSavedSearches->SaveSearch(searchState, searchSummary);
    };
    frame.OnSearchComplete = [this] { SearchCompleted(); };

    TMerge& merge = adapter.Merge();
    merge.Hooks = FShell.MergeHooks();
    merge.OnProgress = [this](int pos, int max, const QString& msg) { ShowProgress(pos, max, msg); };

    TMergeGridView* search = adapter.MergeSearchView();
    TMergeGridView* selection = adapter.MergeSelectionView();
    search->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(search, &QWidget::customContextMenuRequested, this, [this, search](const QPoint& position) {
        FpmSearch->popup(search->viewport()->mapToGlobal(position));
    });
    selection->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(selection, &QWidget::customContextMenuRequested, this, [this, selection](const QPoint& position) {
        FpmSelection->popup(selection->viewport()->mapToGlobal(position));
    });
    connect(search, &QAbstractItemView::doubleClicked, this, [this] {
        if (FactAddToSelection->isEnabled())
            FactAddToSelection->trigger();
    });
    const auto markAsMain = [this] {
        if (FactSetMain->isEnabled())
            FactSetMain->trigger();
    };
    connect(selection, &QAbstractItemView::doubleClicked, this, markAsMain);
    // The check box of Main marks the row as the main record; there is no other way to set it,
    // so that at most one row is ever main.
    connect(selection, &QAbstractItemView::clicked, this, [selection, markAsMain](const QModelIndex& index) {
        if (index.column() == selection->MarkerColumn())
            markAsMain();
    });
    connect(selection->selectionModel(), &QItemSelectionModel::currentColumnChanged, this,
            [this] { UpdateFindShortcut(); });
    search->installEventFilter(this);
    selection->installEventFilter(this);

    TDataSet& selectionData = adapter.MergeData().SelectionDataSet();
    const auto selectionChanged = [this, &adapter] {
        if (&adapter == FCurrentAdapter)
            UpdateSelectionCaption();
    };
    connect(&selectionData, &TDataSet::DataReset, this, selectionChanged);
    connect(&selectionData, &TDataSet::RowInserted, this, selectionChanged);
    connect(&selectionData, &TDataSet::RowRemoved, this, selectionChanged);
}

void TfrmMerge::AddApplicationEntry(const QString& caption, const QPixmap& picture) {
    const QIcon icon(picture);
    auto* node = new QTreeWidgetItem(FtvMerge, {caption});
    node->setIcon(0, icon);
    QList<QKeySequence> taken;
    for (const QAction* item : FApplicationItems)
        taken.append(item->shortcut());
    QAction* item = FmiApplication->addAction(icon, caption);
    item->setObjectName(QStringLiteral("miApplication") + caption);
    item->setShortcut(ChooseApplicationShortcut(caption, taken));
    addAction(item);
    connect(item, &QAction::triggered, this, [this, item] {
        const QList<QTreeWidgetItem*> nodes =
            FtvMerge->findItems(item->text().remove(u'&'), Qt::MatchExactly);
        if (!nodes.isEmpty())
            FtvMerge->setCurrentItem(nodes.first());
    });
    FApplicationItems.push_back(item);
}

TMergeUI* TfrmMerge::Adapter(const QString& caption) const {
    const auto found = FAdapters.find(caption);
    return found == FAdapters.end() ? nullptr : found->second.get();
}

// ---- login and record types ----

void TfrmMerge::showEvent(QShowEvent* event) {
    TMbkThemeForm<QMainWindow>::showEvent(event);
    if (!std::exchange(FLoggedIn, true))
        LogIn();
}

void TfrmMerge::LogIn() {
    TdtmAccess& access = *FModules.dtmAccess;
    const QString userName = access.Login(LoginCaption, true);
    if (userName.isEmpty())
        return FShell.Application().Terminate(StartupFailed);
    if (access.GetAccessLevel(userName, QStringLiteral("VAZ"), QStringLiteral("ZUDARUVU"),
                              QStringLiteral("MERGE")) != u"FA") {
        FShell.Ui().ShowMessage(TMessageKind::Information, NoRightsText);
        return FShell.Application().Terminate(StartupFailed);
    }
    // Only a user with the right sees a record type.
    FUserName = userName;
    FtvMerge->setFocus();
    if (QTreeWidgetItem* first = FtvMerge->topLevelItem(0)) {
        FtvMerge->setCurrentItem(first);
        if (!FCurrentAdapter)  // it was current already
            SelectRecordType(first->text(0));
    }
}

void TfrmMerge::SelectRecordType(const QString& caption) {
    TMergeUI* adapter = Adapter(caption);
    if (!adapter)
        return;
    FCurrentAdapter = adapter;
    FdbgrSearch->setCurrentWidget(adapter->MergeSearchView());
    FdbgrSelection->setCurrentWidget(adapter->MergeSelectionView());
    adapter->Merge().UserName = FUserName;
    if (!adapter->ColumnsSized) {
        adapter->UpdateSearchGridColumnWidth();
        adapter->UpdateSelectionGridColumnWidth();
        adapter->ColumnsSized = true;
    }
    FpnlTitle->setText(u' ' + caption);

    // The frame's Search, Save Search and Clear are the menu's: one action per key.
    if (const auto* previous = qobject_cast<TfraVAZSearch*>(FpnlSearch->currentWidget())) {
        for (QAction* action : FrameActions(*previous))
            FmiOptions->removeAction(action);
    }
    TfraVAZSearch& frame = adapter->SearchFrame();
    FpnlSearch->setCurrentWidget(&frame);
    FmiOptions->insertActions(FmiOptionsSearchEnd, FrameActions(frame));
    FfraSavedSearches->SetProgramName(adapter->Merge().SavedSearchProgramName);

    UpdateSearchCaption();
    UpdateSelectionCaption();
    UpdateFindShortcut();
    UpdateActions();
}

void TfrmMerge::UpdateSearchCaption() {
    if (!FCurrentAdapter)
        return;
    TfraVAZSearch& frame = FCurrentAdapter->SearchFrame();
    const bool duplicates = FCurrentAdapter->SearchState == TSearchState::ssDuplicates;
    frame.lblCount()->setVisible(!duplicates);
    frame.lblResultCount()->setVisible(!duplicates);
    if (!duplicates) {
        FgbSearch->setTitle(SearchResultsCaption);
        frame.UpdateResultCountDisplay(false);
        return;
    }
    const TMergeData& mergeData = FCurrentAdapter->MergeData();
    const int records =
        mergeData.GroupIndex >= 0 ? static_cast<int>(mergeData.GetGroup(mergeData.GroupIndex).size()) : 0;
    FgbSearch->setTitle(
        DuplicatesCaption.arg(mergeData.GroupIndex + 1).arg(mergeData.GroupCount()).arg(records));
}

void TfrmMerge::UpdateSelectionCaption() {
    const int rows = FCurrentAdapter ? FCurrentAdapter->MergeData().SelectionDataSet().RecordCount() : 0;
    QString caption = QStringLiteral("Selection");
    if (rows == 1)
        caption += QStringLiteral(" (1 record)");
    else if (rows > 1)
        caption += QStringLiteral(" (%1 records)").arg(rows);
    FgbSelection->setTitle(caption);
}

void TfrmMerge::UpdateFindShortcut() {
    const QWidget* focus = QApplication::focusWidget();
    bool spaceTaken = false;
    if (FCurrentAdapter && focus) {
        const TMergeGridView* selection = FCurrentAdapter->MergeSelectionView();
        spaceTaken = FCurrentAdapter->SearchFrame().isAncestorOf(focus) ||
                     (focus == selection && selection->currentIndex().isValid() &&
                      selection->currentIndex().column() == selection->MarkerColumn());
    }
    FactFind->setShortcut(spaceTaken ? QKeySequence() : FFindShortcut);
}

// ---- enabling ----

bool TfrmMerge::SearchHasRow() const {
    return FCurrentAdapter && HasRow(FCurrentAdapter->MergeData().SearchDataSet());
}

bool TfrmMerge::SelectionHasRow() const {
    return FCurrentAdapter && HasRow(FCurrentAdapter->MergeData().SelectionDataSet());
}

void TfrmMerge::UpdateActions() {
    const bool idle = !FInProcess;
    const bool ready = idle && FCurrentAdapter;
    const bool duplicates = ready && FCurrentAdapter->SearchState == TSearchState::ssDuplicates;
    const TMergeData* mergeData = ready ? &FCurrentAdapter->MergeData() : nullptr;
    const bool notFirstGroup = duplicates && mergeData->GroupIndex > 0;
    const bool notLastGroup = duplicates && mergeData->GroupIndex < mergeData->GroupCount() - 1;
    const std::pair<QAction*, bool> rules[] = {
        {FactExit, idle},
        {FactMerge, ready && mergeData->CanMerge()},
        {FactViewRecord, ready && SearchHasRow()},
        {FactAddToSelection, ready && SearchHasRow()},
        {FactAddAllToSelection, ready && SearchHasRow()},
        {FactSetMain, ready && SelectionHasRow()},
        {FactRemoveFromSelection, ready && SelectionHasRow()},
        {FactClearSelectionList, ready && SelectionHasRow()},
        {FactFindDuplicates, ready},
        {FactShowFirstGroup, notFirstGroup},
        {FactShowPreviousGroup, notFirstGroup},
        {FactShowNextGroup, notLastGroup},
        {FactAutoMerge, ready},
        {FactStopMerge, FInProcess},
        {FactAbout, idle},
        {FactFind, ready},
        {FactHelp, idle},
    };
    for (const auto& [action, enabled] : rules)
        action->setEnabled(enabled);
    if (FCurrentAdapter) {
        for (QAction* action : FrameActions(FCurrentAdapter->SearchFrame()))
            action->setEnabled(idle);
    }
}

void TfrmMerge::EnableUserControls(bool value) {
    for (QAction* action : actions())
        action->setEnabled(value);
    FtvMerge->setEnabled(value);
    FfraSavedSearches->gbSavedSearches()->setEnabled(value);
    if (FCurrentAdapter) {
        for (QAction* action : FrameActions(FCurrentAdapter->SearchFrame()))
            action->setEnabled(value);
    }
}

void TfrmMerge::SetInProcess(bool value) {
    FInProcess = value;
    if (value) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        FlblProgress->clear();
        FpbProgress->setValue(0);
    } else {
        QApplication::restoreOverrideCursor();
    }
    FlblProgress->setVisible(value);
    FpbProgress->setVisible(value);
}

void TfrmMerge::RunInProcess(const std::function<void()>& work) {
    EnableUserControls(false);
    FactStopMerge->setEnabled(true);
    QCoreApplication::processEvents();
    SetInProcess(true);
    const auto leave = qScopeGuard([this] {
        SetInProcess(false);
        EnableUserControls(true);
        FactStopMerge->setEnabled(false);
        UpdateActions();
    });
    work();
}

void TfrmMerge::ShowProgress(int pos, int max, const QString& msg) {
    if (max > 0)
        FpbProgress->setValue(pos * 100 / max);
    FlblProgress->setText(msg);
    FlblProgress->repaint();
    FpbProgress->repaint();
}

void TfrmMerge::Run(const std::function<void()>& handler) {
    try {
        handler();
    } catch (...) {
        FShell.Reporter().HandleException(std::current_exception());
    }
}

// ---- keys, closing ----

bool TfrmMerge::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !FCurrentAdapter)
        return TMbkThemeForm<QMainWindow>::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    const auto runIfEnabled = [](QAction* action) {
        if (action->isEnabled())
            action->trigger();
        return true;
    };
    if (watched == FCurrentAdapter->MergeSearchView() && enter)
        return runIfEnabled(FactAddToSelection);
    if (watched == FCurrentAdapter->MergeSelectionView()) {
        const TMergeGridView* selection = FCurrentAdapter->MergeSelectionView();
        const bool onCheckBox = selection->currentIndex().column() == selection->MarkerColumn();
        if (enter || (key == Qt::Key_Space && onCheckBox))
            return runIfEnabled(FactSetMain);
        if (key == Qt::Key_Delete)
            return runIfEnabled(FactRemoveFromSelection);
    }
    return TMbkThemeForm<QMainWindow>::eventFilter(watched, event);
}

void TfrmMerge::closeEvent(QCloseEvent* event) {
    // A merge in process is never left half done.
    event->setAccepted(!FInProcess && FShell.Ui().Confirm(ExitQuestion));
}

// ---- searching ----

void TfrmMerge::SearchButtonClicked() {
    FCurrentAdapter->SearchState = TSearchState::ssSearch;
    UpdateSearchCaption();
    FCurrentAdapter->SearchFrame().actApplyExecute();
    FCurrentAdapter->MergeData().ClearGroups();
    FCurrentAdapter->MergeSearchView()->setFocus();
}

void TfrmMerge::SearchCompleted() {
    FCurrentAdapter->UpdateSearchGridColumnWidth();
    FCurrentAdapter->MergeSearchView()->setFocus();
}

void TfrmMerge::OpenSavedSearch(const QString& searchState) {
    if (!FCurrentAdapter || FInProcess)
        return;
    FCurrentAdapter->SearchFrame().SetSearchString(searchState);
    FCurrentAdapter->MergeData().ClearGroups();
    FCurrentAdapter->SearchState = TSearchState::ssSearch;
    UpdateSearchCaption();
}

// ---- the selection ----

void TfrmMerge::actAddToSelectionExecute() {
    FCurrentAdapter->MergeData().AddToSelection();
    FCurrentAdapter->UpdateSelectionGridColumnWidth();
}

void TfrmMerge::actAddAllToSelectionExecute() {
    FCurrentAdapter->MergeData().AddAllToSelection();
    FCurrentAdapter->UpdateSelectionGridColumnWidth();
}

void TfrmMerge::actRemoveFromSelectionExecute() {
    FCurrentAdapter->MergeData().DeleteFromSelection();
    FCurrentAdapter->UpdateSelectionGridColumnWidth();
}

void TfrmMerge::actClearSelectionListExecute() {
    if (!FShell.Ui().Confirm(ClearQuestion, TQuestionKind::Information))
        return;
    FCurrentAdapter->MergeData().ClearSelection();
    FCurrentAdapter->UpdateSelectionGridColumnWidth();
}

void TfrmMerge::actSetMainExecute() {
    FCurrentAdapter->MergeData().UpdateMainRecord();
}

// ---- duplicates ----

void TfrmMerge::actFindDuplicatesExecute() {
    TMerge& merge = FCurrentAdapter->Merge();
    bool found = false;
    {
        const TWaitCursor wait;
        merge.FindGroupsOfDuplicates(true);
        found = merge.MergeData().GroupCount() > 0;
        if (found) {
            merge.FindFirstGroupOfDuplicates();
            FCurrentAdapter->SearchState = TSearchState::ssDuplicates;
            UpdateSearchCaption();
        }
    }
    if (!found)
        FShell.Ui().ShowMessage(TMessageKind::Information, NoDuplicatesText);
    FCurrentAdapter->UpdateSearchGridColumnWidth();
}

void TfrmMerge::ShowGroup(void (TMerge::*showGroup)()) {
    {
        const TWaitCursor wait;
        const auto browsing =
            qScopeGuard([this] { FCurrentAdapter->SearchState = TSearchState::ssDuplicates; });
        (FCurrentAdapter->Merge().*showGroup)();
    }
    UpdateSearchCaption();
    FCurrentAdapter->UpdateSearchGridColumnWidth();
}

// ---- viewing a record ----

void TfrmMerge::actViewRecordExecute() {
    TMergeData& mergeData = FCurrentAdapter->MergeData();
    TQvMSQuery& search = mergeData.SearchDataSet();
    const QVariant key = search.FieldByName(mergeData.DatabaseFieldName()).Value();
    FCurrentAdapter->Merge().ViewRecordExecute();
    // The viewer may have changed the record.
    search.Refresh();
    search.Locate(mergeData.DatabaseFieldName(), key);
    mergeData.RefreshSelection();
    FCurrentAdapter->UpdateSearchGridColumnWidth();
    FCurrentAdapter->UpdateSelectionGridColumnWidth();
}

// ---- merging ----

void TfrmMerge::actMergeExecute() {
    if (FInProcess)
        return;
    const TWaitCursor wait;
    TMergeData& mergeData = FCurrentAdapter->MergeData();
    if (mergeData.SelectionDataSet().RecordCount() <= 1)
        return FShell.Ui().ShowMessage(TMessageKind::Information, TooFewText);
    if (!mergeData.GetMainSelected())
        return FShell.Ui().ShowMessage(TMessageKind::Information, NoMainRecordText);
    if (!FShell.Ui().Confirm(MergeQuestion))
        return;
    RunInProcess([this] {
        const auto done = qScopeGuard([this] {
            FCurrentAdapter->SearchState = TSearchState::ssNothing;
            UpdateSearchCaption();
        });
        FCurrentAdapter->PerformMerge();
        ShowMainRecord();
    });
}

void TfrmMerge::ShowMainRecord() {
    TMerge& merge = FCurrentAdapter->Merge();
    TQvMSQuery& search = merge.MergeData().SearchDataSet();
    if (!search.Active() || !search.Locate(merge.KeyFieldName, merge.MainRecord()))
        FCurrentAdapter->FindRecordByIdentifier(merge.MainRecord());
}

void TfrmMerge::actAutoMergeExecute() {
    if (FInProcess)
        return;
    if (!FShell.Ui().Confirm(FCurrentAdapter->GetAutoMergeWarning(), TQuestionKind::Warning))
        return;
    const bool startAtFirstRecord = !SearchHasRow() || FShell.Ui().Confirm(StartQuestion);
    RunInProcess([this, startAtFirstRecord] {
        const auto done = qScopeGuard([this] {
            FCurrentAdapter->SearchState = TSearchState::ssNothing;
            UpdateSearchCaption();
        });
        FCurrentAdapter->MergeData().ClearSelection();
        FCurrentAdapter->Merge().PerformAutoMerge(startAtFirstRecord);
    });
}

TMainWindowFactory MainWindowFactory(const TMergeUIRegistry& registry) {
    return [&registry](TShell& shell, TDataModules& modules) -> std::unique_ptr<QWidget> {
        return std::make_unique<TfrmMerge>(shell, modules, registry);
    };
}
