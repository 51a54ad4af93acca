#include "search/ui/faSavedSearches.h"

#include "data/LoginUI.h"
#include "data/dmAccess.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>

namespace {

const QString DuplicateNameText = QStringLiteral(
    "A search with the name you specified already exists.\r\nSpecify a different search name.");
constexpr int MakeVisibleDelay = 100;  // ms

// The summary as the tip shows it: in a fixed-pitch font, so that its columns line up.
QString SummaryTip(const QString& summary) {
    return QStringLiteral("<pre style=\"font-family: 'Courier New', monospace\">%1</pre>")
        .arg(QString(summary).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).toHtmlEscaped());
}

// Runs a handler of the list; an error is shown and the list keeps what it had.
void Guarded(IMessageUI& ui, const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        ui.ShowError(error);
    }
}

}  // namespace

// A list item and the saved search it stands for; the item's name is the one last stored.
class TSavedSearchItem : public QListWidgetItem {
public:
    TSavedSearchItem(const QString& name, TQvSavedSearch search)
        : QListWidgetItem(QApplication::style()->standardIcon(QStyle::SP_DirIcon), name),
          Search(std::move(search)),
          StoredName(name) {
        setFlags(flags() | Qt::ItemIsEditable);
        setToolTip(SummaryTip(Search.Summary()));
    }

    const TQvSavedSearch Search;
    QString StoredName;
};

TfraSavedSearches::TfraSavedSearches(IMessageUI& ui, TdtmAccess* access, QWidget* parent)
    : QFrame(parent), FUi(ui) {
    setObjectName(QStringLiteral("fraSavedSearches"));
    BuildControls();
    FMakeVisibleTimer.setSingleShot(true);
    FMakeVisibleTimer.setInterval(MakeVisibleDelay);
    connect(&FMakeVisibleTimer, &QTimer::timeout, this, &TfraSavedSearches::ScrollToSelected);
    SetUseWindowsFontsAndColors(false);

    SetProgramName(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toUpper());
    if (!access)
        return;
    if (!access->QvConfigInfo().IsMobile())
        SetConnection(&access->dbEmpMast());
    const auto showUsersList = [frame = QPointer(this)](TdtmAccess& sender) {
        if (frame)
            frame->SetPerNo(sender.GetLoginPERNO(sender.UserName()));
    };
    access->AddAfterLoginEvent(showUsersList);
    if (!access->UserName().isEmpty())
        showUsersList(*access);
}

TfraSavedSearches::~TfraSavedSearches() = default;

void TfraSavedSearches::BuildControls() {
    FgbSavedSearches = new QGroupBox(QStringLiteral("Saved Searches"), this);
    FgbSavedSearches->setObjectName(QStringLiteral("gbSavedSearches"));
    FlvSavedSearches = new QListWidget(FgbSavedSearches);
    FlvSavedSearches->setObjectName(QStringLiteral("lvSavedSearches"));
    FlvSavedSearches->setSortingEnabled(true);
    FlvSavedSearches->setEditTriggers(QAbstractItemView::EditKeyPressed);
    FlvSavedSearches->setContextMenuPolicy(Qt::CustomContextMenu);
    FlvSavedSearches->installEventFilter(this);
    auto* listLayout = new QVBoxLayout(FgbSavedSearches);
    listLayout->setContentsMargins(2, 2, 2, 2);
    listLayout->addWidget(FlvSavedSearches);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FgbSavedSearches);

    FpmSavedSearches = new QMenu(this);
    FpmSavedSearches->setObjectName(QStringLiteral("pmSavedSearches"));
    const auto addAction = [this](const char* name, const QString& text,
                                  void (TfraSavedSearches::*handler)()) {
        QAction* action = FpmSavedSearches->addAction(text);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this,
                [this, handler] { Guarded(FUi, [this, handler] { (this->*handler)(); }); });
        return action;
    };
    FactOpen = addAction("actOpen", QStringLiteral("Open"), &TfraSavedSearches::OpenSelected);
    FactDelete = addAction("actDelete", QStringLiteral("Delete"), &TfraSavedSearches::DeleteSelected);
    FactRename = addAction("actRename", QStringLiteral("Rename..."), &TfraSavedSearches::RenameSelected);
    FactRefresh = addAction("actRefresh", QStringLiteral("Refresh"), &TfraSavedSearches::RefreshSavedList);
    FpmSavedSearches->setDefaultAction(FactOpen);
    connect(FlvSavedSearches, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        FpmSavedSearches->popup(FlvSavedSearches->mapToGlobal(position));
    });
    connect(FlvSavedSearches, &QListWidget::itemDoubleClicked, FactOpen, &QAction::trigger);
    connect(FlvSavedSearches, &QListWidget::itemChanged, this,
            [this](QListWidgetItem* item) { Guarded(FUi, [this, item] { ItemRenamed(item); }); });
}

bool TfraSavedSearches::eventFilter(QObject* watched, QEvent* event) {
    // Enter in a name being edited ends the editing; elsewhere in the list it opens the search.
    if (watched == FlvSavedSearches && event->type() == QEvent::KeyPress &&
        QApplication::focusWidget() == FlvSavedSearches) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            FactOpen->trigger();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void TfraSavedSearches::SetProgramName(const QString& value) {
    FProgramName = value;
    LoadSearchList();
}

void TfraSavedSearches::SetPerNo(const QString& value) {
    FPerNo = value;
    LoadSearchList();
}

void TfraSavedSearches::SetUseWindowsFontsAndColors(bool value) {
    FUseWindowsFontsAndColors = value;
    QPalette palette = this->palette();
    if (!value) {
        palette.setColor(QPalette::Base, Qt::black);
        palette.setColor(QPalette::Text, Qt::white);
    }
    FlvSavedSearches->setPalette(palette);
}

TSavedSearchItem* TfraSavedSearches::SelectedItem() const {
    return static_cast<TSavedSearchItem*>(FlvSavedSearches->currentItem());
}

// ---- reading the list ----

void TfraSavedSearches::LoadSearchList() {
    Guarded(FUi, [this] { FillList(); });
}

void TfraSavedSearches::FillList() {
    // Read first: a list that cannot be read keeps what it showed.
    std::vector<TSavedSearchTable::TRow> rows;
    if (Connection())
        rows = FTable.Open(FProgramName, FPerNo);
    const QSignalBlocker blocker(FlvSavedSearches);
    FlvSavedSearches->clear();
    for (auto& row : rows)
        FlvSavedSearches->addItem(new TSavedSearchItem(row.SearchName, std::move(row.Search)));
}

void TfraSavedSearches::RefreshSavedList() {
    const TSavedSearchItem* selected = SelectedItem();
    const QString selectedKey = selected ? selected->Search.UniqueKey() : QString();
    const int selectedRow = FlvSavedSearches->currentRow();
    FillList();
    // The same search where it is still there, else the same place, else the last.
    int row = -1;
    for (int i = 0; i < FlvSavedSearches->count() && !selectedKey.isEmpty(); ++i) {
        if (static_cast<TSavedSearchItem*>(FlvSavedSearches->item(i))->Search.UniqueKey() == selectedKey)
            row = i;
    }
    if (row < 0)
        row = selectedRow >= 0 && selectedRow < FlvSavedSearches->count() ? selectedRow
                                                                          : FlvSavedSearches->count() - 1;
    FlvSavedSearches->setCurrentRow(row);
    ScrollToSelected();
}

void TfraSavedSearches::ScrollToSelected() {
    if (QListWidgetItem* item = FlvSavedSearches->currentItem())
        FlvSavedSearches->scrollToItem(item);
}

// ---- saving, opening, renaming, deleting ----

void TfraSavedSearches::SaveSearch(const QString& searchState, const QString& searchSummary) {
    // Names saved meanwhile from elsewhere count too.
    RefreshSavedList();
    QStringList names;
    for (int i = 0; i < FlvSavedSearches->count(); ++i)
        names.append(FlvSavedSearches->item(i)->text());
    const QString name = NextSearchName(names);
    TQvSavedSearch search(searchState, searchSummary);
    FTable.Append(name, search);
    auto* item = new TSavedSearchItem(name, std::move(search));
    {
        const QSignalBlocker blocker(FlvSavedSearches);
        FlvSavedSearches->addItem(item);
    }
    FlvSavedSearches->setCurrentItem(item);
    show();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    FlvSavedSearches->scrollToItem(item);
    FlvSavedSearches->setFocus();
    FlvSavedSearches->editItem(item);
}

void TfraSavedSearches::OpenSelected() {
    if (const TSavedSearchItem* item = SelectedItem(); item && OnOpenSearch)
        OnOpenSearch(item->Search.StateStr());
}

void TfraSavedSearches::RenameSelected() {
    if (QListWidgetItem* item = FlvSavedSearches->currentItem())
        FlvSavedSearches->editItem(item);
}

void TfraSavedSearches::ItemRenamed(QListWidgetItem* changed) {
    auto* item = static_cast<TSavedSearchItem*>(changed);
    const QString name = item->text();
    if (name == item->StoredName)
        return;
    const auto restoreName = [item] {
        const QSignalBlocker blocker(item->listWidget());
        item->setText(item->StoredName);
    };
    if (name.trimmed().isEmpty())
        return restoreName();
    for (int i = 0; i < FlvSavedSearches->count(); ++i) {
        QListWidgetItem* other = FlvSavedSearches->item(i);
        if (other->text().compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (other != item) {
            FUi.ShowMessage(TMessageKind::Error, DuplicateNameText);
            return restoreName();
        }
        break;
    }
    try {
        FTable.Rename(item->Search.UniqueKey(), name);
    } catch (...) {
        restoreName();
        throw;
    }
    item->StoredName = name;
    FlvSavedSearches->setCurrentItem(item);
    if (!FMakeVisibleTimer.isActive())
        FMakeVisibleTimer.start();
}

void TfraSavedSearches::DeleteSelected() {
    const TSavedSearchItem* selected = SelectedItem();
    if (!selected)
        return;
    // After reading the list again, only the search the user chose is deleted: if it went
    // meanwhile, another one may stand at its place.
    const QString key = selected->Search.UniqueKey();
    RefreshSavedList();
    TSavedSearchItem* item = SelectedItem();
    if (!item || item->Search.UniqueKey() != key)
        return;
    FTable.Delete(key);
    delete item;
}
