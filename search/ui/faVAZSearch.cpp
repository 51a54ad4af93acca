#include "search/ui/faVAZSearch.h"

#include "data/LoginUI.h"
#include "data/QvErrors.h"
#include "data/QvMSAccess.h"
#include "data/WaitCursor.h"
#include "data/dmMastCfg.h"
#include "data/ui/QvDBCommonUI.h"
#include "search/ui/FilterWidgets.h"
#include "search/ui/NullableEditors.h"
#include "search/ui/ReportNumberEdit.h"
#include "search/ui/SearchControls.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString FullTextHelpText =
    QStringLiteral("See the application help for information about using complex full-text searches.");
const QString LimitWarningText = QStringLiteral(
    "Requested search was limited to the first %1 matches.\r\n\t     Please be more specific.");
// SQL Server's errors of full-text searches.
constexpr int FullTextErrors[] = {7630, 7632, 7645};
constexpr int ButtonWidth = 110;
constexpr int ReportNumberLength = 15;
// The earliest year a vehicle or vessel can be of.
constexpr int FirstYear = 1900;
// Four digits and the spin buttons.
constexpr int YearWidth = 6;
// A page caption ends in its key, " (&1)": four characters once the & is gone.
constexpr int CaptionKeyLength = 4;

QPushButton* NewButton(const QString& name, const QString& caption, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setMinimumWidth(ButtonWidth);
    return button;
}

QAction* NewAction(const QString& name, const QString& text, Qt::Key key, QWidget* parent) {
    auto* action = new QAction(text, parent);
    action->setObjectName(name);
    action->setShortcut(key);
    parent->addAction(action);
    return action;
}

// Tabs with less room beside their captions, so that a frame's pages all show their tabs in the
// search area.
class TCompactTabStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        const int value = QProxyStyle::pixelMetric(metric, option, widget);
        return metric == PM_TabBarTabHSpace ? value / 2 : value;
    }
};

// The first control in tab order inside page that can take the focus.
QWidget* FirstFocusable(QWidget* page) {
    for (QWidget* widget = page->nextInFocusChain(); widget && widget != page;
         widget = widget->nextInFocusChain()) {
        if (page->isAncestorOf(widget) && (widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled() &&
            widget->isVisibleTo(page))
            return widget;
    }
    return nullptr;
}

}  // namespace

TfraVAZSearch::TfraVAZSearch(TSearchContext context, QWidget* parent)
    : QFrame(parent), FContext(std::move(context)) {
    setObjectName(QStringLiteral("fraVAZSearch"));
    BuildControls();
}

// The controls go first: their handlers use the filter list, which the members free afterwards.
TfraVAZSearch::~TfraVAZSearch() {
    delete FpcSearch;
}

void TfraVAZSearch::BuildControls() {
    FpcSearch = new QTabWidget(this);
    FpcSearch->setObjectName(QStringLiteral("pcSearch"));
    auto* tabStyle = new TCompactTabStyle;
    tabStyle->setParent(FpcSearch);
    FpcSearch->tabBar()->setStyle(tabStyle);
    FtsAdvancedSearch = new QWidget;
    FtsAdvancedSearch->setObjectName(QStringLiteral("tsAdvancedSearch"));
    FmmSummary = new QPlainTextEdit(FtsAdvancedSearch);
    FmmSummary->setObjectName(QStringLiteral("mmSummary"));
    FmmSummary->setReadOnly(true);
    FmmSummary->setLineWrapMode(QPlainTextEdit::NoWrap);
    FmmSummary->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont courier(QStringLiteral("Courier New"));
    courier.setStyleHint(QFont::Monospace);
    courier.setFixedPitch(true);
    courier.setFamilies(
        {QStringLiteral("Courier New"), QFontDatabase::systemFont(QFontDatabase::FixedFont).family()});
    FmmSummary->setFont(courier);
    auto* summaryLayout = new QVBoxLayout(FtsAdvancedSearch);
    summaryLayout->addWidget(FmmSummary);
    FpcSearch->addTab(FtsAdvancedSearch, QStringLiteral("Advanced (&9)"));
    FpcSearch->setTabVisible(0, false);

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnlButtons"));
    FlblCount = new QLabel(QStringLiteral("Count:"), panel);
    FlblCount->setObjectName(QStringLiteral("lblCount"));
    FlblResultCount = new QLabel(QStringLiteral("0"), panel);
    FlblResultCount->setObjectName(QStringLiteral("lblResultCount"));
    FlblResultCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FckAdvancedSearchEnabled = new QCheckBox(QStringLiteral("Adv Search"), panel);
    FckAdvancedSearchEnabled->setObjectName(QStringLiteral("ckAdvancedSearchEnabled"));
    FckAdvancedSearchEnabled->setToolTip(QStringLiteral("Advanced Search"));
    FbtnApply = NewButton(QStringLiteral("btnApply"), QStringLiteral("Search (F8)"), panel);
    FbtnSave = NewButton(QStringLiteral("btnSave"), QStringLiteral("Save Search (F9)"), panel);
    FbtnClearAll = NewButton(QStringLiteral("btnClearAll"), QStringLiteral("Clear (F10)"), panel);
    auto* count = new QHBoxLayout;
    count->addWidget(FlblCount);
    count->addWidget(FlblResultCount, 1);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(4, 0, 0, 0);
    panelLayout->addLayout(count);
    panelLayout->addWidget(FckAdvancedSearchEnabled);
    panelLayout->addWidget(FbtnApply);
    panelLayout->addWidget(FbtnSave);
    panelLayout->addWidget(FbtnClearAll);
    panelLayout->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(FpcSearch, 1);
    layout->addWidget(panel);

    FactApply = NewAction(QStringLiteral("actApply"), QStringLiteral("&Search"), Qt::Key_F8, this);
    FactSave = NewAction(QStringLiteral("actSave"), QStringLiteral("Save Sea&rch"), Qt::Key_F9, this);
    FactClearAll = NewAction(QStringLiteral("actClearAll"), QStringLiteral("&Clear"), Qt::Key_F10, this);
    connect(FactApply, &QAction::triggered, this, [this] { RunGuarded([this] { Apply(); }); });
    connect(FactSave, &QAction::triggered, this, [this] { RunGuarded([this] { Save(); }); });
    connect(FactClearAll, &QAction::triggered, this,
            [this] { RunGuarded([this] { actClearAllExecute(); }); });
    BindButtonToAction(FbtnApply, FactApply);
    BindButtonToAction(FbtnSave, FactSave);
    BindButtonToAction(FbtnClearAll, FactClearAll);
    connect(FckAdvancedSearchEnabled, &QCheckBox::clicked, this,
            [this](bool checked) { RunGuarded([this, checked] { SetAdvancedSearchEnabled(checked); }); });
    connect(FpcSearch, &QTabWidget::currentChanged, this, [this] { RunGuarded([this] { TabChanged(); }); });
    // Enter runs the search while the focus is in the frame; the button shows it.
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { FbtnApply->setDefault(now && isAncestorOf(now)); });
}

int TfraVAZSearch::AddSearchPage(QWidget* page, const QString& caption) {
    const int index = FpcSearch->insertTab(FpcSearch->indexOf(FtsAdvancedSearch), page, caption);
    if (FpcSearch->currentWidget() == FtsAdvancedSearch && !FAdvancedSearchEnabled)
        ActivatePage(index);
    return index;
}

void TfraVAZSearch::ActivatePage(int index) {
    const QSignalBlocker blocker(FpcSearch);
    FpcSearch->setCurrentIndex(index);
}

// ---- the search ----

void TfraVAZSearch::actApplyExecute() {
    // Leaving the edit that has the focus runs its exit handler first.
    FbtnApply->setFocus();
    ProcessPendingEvents();
    BeforeSearch();
    ExecuteSearch();
}

void TfraVAZSearch::ExecuteSearch() {
    ReadControls();
    if (FAdvancedSearchEnabled) {
        ActivatePage(FpcSearch->indexOf(FtsAdvancedSearch));
        UpdateSummary();
        ProcessPendingEvents();
    }
    try {
        const TWaitCursor wait;
        FFilterList.ApplyFilter();
        FFilterList.UpdateAllControls();
        FFilterList.SetModified(false);
        FlblResultCount->clear();
        UpdateResultCountDisplay(true);
    } catch (const EDatabaseError& error) {
        if (std::find(std::begin(FullTextErrors), std::end(FullTextErrors), error.NativeError()) ==
            std::end(FullTextErrors))
            throw;
        HandleFullTextError(error);
        return;
    }
    DoSearchComplete();
}

void TfraVAZSearch::ExecuteSearchOnFilterValues() {
    const QScopedValueRollback readControls(FReadControlsOnSearch, false);
    FFilterList.UpdateAllControls();
    ExecuteSearch();
}

void TfraVAZSearch::InitializeDatasetOnFirstPage(TQvCustomMSQuery* dataSet) {
    SetDataSet(dataSet);
    ActivatePage(0);
    FFilterList.SetEnabled(false);
    ClearSearchResults();
    FFilterList.SetGroupsEnabled({0}, true);
    FFilterList.UpdateAllControls();
}

bool TfraVAZSearch::SearchForValue(TStringFilter& filter, const QString& value) {
    FFilterList.SetEnabled(false);
    FFilterList.ResetAllValues({TQvFilterType::ftFilter});
    FFilterList.SetGroupsEnabled({filter.GroupIndex}, true);
    filter.SetFieldString(value);
    ActivatePage(filter.GroupIndex);
    ExecuteSearchOnFilterValues();
    return RecordFound();
}

bool TfraVAZSearch::RecordFound() const {
    return DataSet() && DataSet()->Active() && !DataSet()->IsEmpty();
}

void TfraVAZSearch::HandleFullTextError(const EDatabaseError& error) {
    FContext.Ui.ShowMessage(TMessageKind::Error,
                            error.Message() + QStringLiteral("\r\n\r\n") + FullTextHelpText);
}

void TfraVAZSearch::DoSearchComplete() {
    if (OnSearchComplete)
        OnSearchComplete();
}

void TfraVAZSearch::UpdateResultCountDisplay(bool showWarning) {
    const TDataSet* dataSet = DataSet();
    const int count = dataSet && dataSet->Active() ? dataSet->RecordCount() : 0;
    FlblResultCount->setPalette(QPalette());
    FlblResultCount->setText(QString::number(count));
    const int limit = FFilterList.ResultsLimit;
    if (limit <= 0 || count < limit)
        return;
    QPalette red = FlblResultCount->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    FlblResultCount->setPalette(red);
    if (showWarning)
        FContext.Ui.ShowMessage(TMessageKind::Warning, LimitWarningText.arg(limit));
}

void TfraVAZSearch::ClearSearchResults() {
    FFilterList.OpenEmptyDataSet();
    UpdateResultCountDisplay(false);
}

// ---- clearing, pages and advanced mode ----

void TfraVAZSearch::ClearAll() {
    FFilterList.ResetAllValues({TQvFilterType::ftFilter});
    FFilterList.SetAllEnabledCheckBoxToDefault(true);
    for (int page = 0; page < FpcSearch->count(); ++page)
        FFilterList.SetGroupsEnabledToDefault({page});
    FFilterList.UpdateAllControls();
    UpdateSummary();
    FocusFirstSearchField();
}

void TfraVAZSearch::TabChanged() {
    FFilterList.UpdateAllFromControls();
    if (!FAdvancedSearchEnabled) {
        FFilterList.SetEnabled(false);
        FFilterList.SetAllEnabledCheckBoxToDefault(true);
        FFilterList.ResetAllValues({TQvFilterType::ftFilter});
    }
    const int group = FpcSearch->currentIndex();
    if (!FFilterList.GetGroupsEnabled({group}))
        FFilterList.SetGroupsEnabledToDefault({group});
    FFilterList.UpdateAllControls();
    if (FpcSearch->currentWidget() == FtsAdvancedSearch)
        UpdateSummary();
    FocusFirstSearchField();
}

void TfraVAZSearch::SetAdvancedSearchEnabled(bool value) {
    ApplyAdvancedMode(value);
    // Back in plain mode only the current page's filters may take part, as after a change of page.
    if (!value)
        TabChanged();
}

void TfraVAZSearch::ApplyAdvancedMode(bool value) {
    FAdvancedSearchEnabled = value;
    {
        const QSignalBlocker blocker(FckAdvancedSearchEnabled);
        FckAdvancedSearchEnabled->setChecked(value);
    }
    if (!value)
        FFilterList.ResetAllValues({TQvFilterType::ftFilter});
    {
        const QSignalBlocker blocker(FpcSearch);
        FpcSearch->setTabVisible(FpcSearch->indexOf(FtsAdvancedSearch), value);
    }
    UpdateSummary();
}

void TfraVAZSearch::UpdateSummary() {
    const QString summary = FFilterList.GetSummary();
    FmmSummary->setPlainText(QString(summary).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    FmmSummary->setToolTip(summary);
}

void TfraVAZSearch::FocusFirstSearchField() {
    if (QWidget* page = FpcSearch->currentWidget()) {
        if (QWidget* first = FirstFocusable(page))
            first->setFocus();
    }
}

void TfraVAZSearch::ReadControls() {
    if (FReadControlsOnSearch)
        FFilterList.UpdateAllFromControls();
}

void TfraVAZSearch::CheckBoxClick() {
    if (!FReadControlsOnSearch)
        return;
    FFilterList.UpdateAllFromControls();
    FFilterList.UpdateAllControls();
}

// ---- the search string ----

QString TfraVAZSearch::SearchString() {
    BeforeSearch();
    FFilterList.UpdateAllFromControls();
    const int page = FpcSearch->currentIndex();
    const QString state =
        QString::number(page) + (FAdvancedSearchEnabled ? u'1' : u'0') + FFilterList.GetStateStr();

    const QString summary = FFilterList.GetSummary();
    qsizetype longest = 0;
    for (const QString& line : summary.split(QStringLiteral("\r\n")))
        longest = std::max(longest, line.size());
    QString caption = FpcSearch->tabText(page).remove(u'&');
    caption.chop(CaptionKeyLength);
    sSearchSummary = caption.toUpper() + QStringLiteral(" SEARCH\r\n") + QString(longest, u'=') +
                     QStringLiteral("\r\n") + summary;
    return state;
}

void TfraVAZSearch::SetSearchString(const QString& value) {
    ClearAll();
    const int page = value.isEmpty() ? -1 : value.front().digitValue();
    if (page < 0 || page >= FpcSearch->count())
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(value.left(1)));
    ApplyAdvancedMode(value.mid(1, 1) == u"1");
    ActivatePage(page);
    TabChanged();
    FFilterList.SetAllEnabledCheckBoxToDefault(false);
    // The page and mode lie outside every filter's group and are skipped.
    FFilterList.SetStateStr(value);
    FFilterList.UpdateAllControls();
    UpdateSummary();
    ProcessPendingEvents();
    ExecuteSearch();
}

void TfraVAZSearch::actSaveExecute() {
    if (FAdvancedSearchEnabled) {
        ActivatePage(FpcSearch->indexOf(FtsAdvancedSearch));
        UpdateSummary();
    }
    const QString state = SearchString();
    if (OnSaveSearch)
        OnSaveSearch(state, sSearchSummary);
}

// ---- buttons and keys ----

void TfraVAZSearch::Apply() {
    FApplyHandler ? FApplyHandler() : actApplyExecute();
}

void TfraVAZSearch::Save() {
    actSaveExecute();
}

void TfraVAZSearch::RunGuarded(const std::function<void()>& handler) {
    ::RunGuarded(FContext.Ui, handler);
}

void TfraVAZSearch::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        RunGuarded([this] { Apply(); });
        return;
    }
    QFrame::keyPressEvent(event);
}

void TfraVAZSearch::ProcessPendingEvents() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// ---- helpers of the subclasses ----

std::unique_ptr<TStringFilter> TfraVAZSearch::NewTextFilter(const QString& fieldName, const QString& title,
                                                            int groupIndex,
                                                            std::shared_ptr<IFilterTextControl> edit) {
    auto filter = NewLookupFilter(fieldName, title, groupIndex, std::move(edit));
    filter->UseLookupValue = false;
    filter->ExactMatch = false;
    return filter;
}

std::unique_ptr<TStringFilter> TfraVAZSearch::NewTextLookupFilter(
    const QString& fieldName, const QString& title, int groupIndex,
    std::shared_ptr<IFilterTextControl> lookup) {
    auto filter = NewTextFilter(fieldName, title, groupIndex, std::move(lookup));
    filter->UseLookupValue = true;
    return filter;
}

std::unique_ptr<TSubQueryFilter> TfraVAZSearch::NewSubQueryFilter(
    const QString& fieldName, const QStringList& sql, int groupIndex,
    std::vector<std::unique_ptr<TFilter>> filters) {
    auto filter = std::make_unique<TSubQueryFilter>(fieldName);
    filter->SubQueryFilterList().SQL = sql;
    filter->GroupIndex = groupIndex;
    for (std::unique_ptr<TFilter>& subFilter : filters)
        filter->SubQueryFilterList().Add(std::move(subFilter));
    return filter;
}

std::unique_ptr<TStringFilter> TfraVAZSearch::NewLookupFilter(const QString& fieldName, const QString& title,
                                                              int groupIndex,
                                                              std::shared_ptr<IFilterTextControl> lookup) {
    auto filter = std::make_unique<TStringFilter>(fieldName, QString());
    filter->SetFieldTitle(title);
    filter->GroupIndex = groupIndex;
    filter->UseLookupValue = true;
    filter->SetCustomEdit(std::move(lookup));
    filter->SetEnabled(true);
    return filter;
}

void TfraVAZSearch::AddTypedComboItem(QComboBox& comboBox, TDataSet& dataSet,
                                      const QString& descriptionField) {
    const QString text = comboBox.currentText();
    if (text.isEmpty())
        return;
    const int position = dataSet.RecNo();
    bool described = false;
    for (dataSet.First(); !dataSet.Eof() && !described; dataSet.Next())
        described = dataSet.FieldByName(descriptionField).AsString() == text;
    dataSet.SetRecNo(position);
    if (!described)
        comboBox.addItem(text, text);
}

QComboBox* TfraVAZSearch::NewChoiceComboBox(const QString& name, int maxLength, QWidget* parent,
                                            std::function<TDataSet&()> choices,
                                            std::function<void()> afterLeaving) {
    QComboBox* comboBox = NewMappedComboBox(name, maxLength, parent);
    OnFocusChange(
        comboBox,
        [comboBox, choices] {
            LoadComboItems(*comboBox, choices(), {QStringLiteral("Description")}, QStringLiteral("Id"));
        },
        [this, comboBox, choices, afterLeaving] {
            AddTypedComboItem(*comboBox, choices());
            EditExit();
            if (afterLeaving)
                afterLeaving();
        });
    return comboBox;
}

TNullableSpinBox* TfraVAZSearch::NewYearSpinBox(const QString& name, QWidget* parent) {
    auto* year = new TNullableSpinBox(parent);
    year->setObjectName(name);
    SetWidthInCharacters(year, YearWidth);
    const auto allowNextYear = [this, year] {
        year->SetValueRange(FirstYear, FContext.Clock().date().year() + 1);
    };
    allowNextYear();
    OnFocusChange(year, allowNextYear, [this] { EditExit(); });
    return year;
}

QString DefaultKeyPrefix(const TSearchContext& context, const QString& kind) {
    return DefaultKeyPrefix(context.MastCfg.GetPrimaryAgencyInfo(QStringLiteral("ABBREV")),
                            context.Clock().date(), kind);
}

QString TfraVAZSearch::DefaultKeyPrefix(const QString& kind) const {
    return ::DefaultKeyPrefix(FContext, kind);
}

TfraVAZSearch::TReportNumberControls TfraVAZSearch::NewReportNumberEdit(const QString& kind,
                                                                        QWidget* parent) {
    auto* edit = new TReportNumberEdit([this, kind] { return DefaultKeyPrefix(kind); }, parent);
    edit->setObjectName(QStringLiteral("edt%1Number").arg(kind));
    edit->setMaxLength(ReportNumberLength);
    SetWidthInCharacters(edit, ReportNumberLength);
    auto* disableFormatting = NewSearchCheckBox(QStringLiteral("ckDisableFormatting"),
                                                QStringLiteral("Disable Formatting"), parent);
    edit->SetDisableFormattingCheckBox(disableFormatting);
    connect(edit, &QLineEdit::editingFinished, this, [this] { EditExit(); });
    return {edit, disableFormatting};
}
