#include "search/ui/fmSearchEmpMast.h"

#include "data/LoginUI.h"
#include "data/ui/QvDBCommonUI.h"
#include "data/ui/QvDataSetModel.h"
#include "search/ui/QvGridSortLib.h"
#include "search/ui/ReportNumberEdit.h"
#include "search/ui/faVAZSearch.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The grid's columns in their order, with their titles and widths in characters.
struct TColumn {
    const char* Field;
    const char* Title;
    int Width;
};
constexpr TColumn Columns[] = {
    {"Name", "Name", 29},
    {"CallNo", "Call No", 9},
    {"PerNo", "Personnel Number", 22},
    {"Unit", "Unit", 38},
};

constexpr int MinimumWidth = 655;
constexpr int MinimumHeight = 215;
constexpr int InitialHeight = 440;
// A column's room beside its characters, and a row's beside its line.
constexpr int CellPadding = 12;
constexpr int RowPadding = 6;

int ColumnWidth(const TColumn& column, const QFontMetrics& metrics) {
    return column.Width * metrics.averageCharWidth() + CellPadding;
}

bool IsArrow(int key) {
    return key == Qt::Key_Up || key == Qt::Key_Down;
}

// A key that moves on, closes or is only a modifier: none of it starts a search.
bool IsNavigation(const QKeyEvent& event) {
    switch (event.key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_Meta:
            return true;
        default:
            return (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier)) != 0;
    }
}

bool IsCharacter(const QKeyEvent& event) {
    return !IsNavigation(event) && !event.text().isEmpty() && event.text().front().isPrint();
}

}  // namespace

bool TfrmSearchEmpMast::LookUpEmployee(const TSearchContext& context, const QString& description,
                                       TQvSQLDatabase& connection, QChar key, TqvSearchField searchField,
                                       const QString& removalPrevention, QString& sPerNo, QString* sName,
                                       QString* sCallNo, QString* sUnit, QString* sAgency) {
    TfrmSearchEmpMast dialog(context, QApplication::activeWindow());
    dialog.Prepare(description, connection, sPerNo, key, searchField, removalPrevention);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    sPerNo = dialog.PersonPerNo;
    const std::pair<QString*, const QString&> results[] = {
        {sName, dialog.PersonName},
        {sCallNo, dialog.PersonCallNo},
        {sUnit, dialog.PersonUnit},
        {sAgency, dialog.PersonAgency},
    };
    for (const auto& [result, value] : results) {
        if (result)
            *result = value;
    }
    return true;
}

TfrmSearchEmpMast::TfrmSearchEmpMast(const TSearchContext& context, QWidget* parent)
    : TMbkThemeForm(parent),
      FContext(context),
      FModel(std::make_unique<TQvDataSetModel>(&FEmployees.Query())) {
    setObjectName(QStringLiteral("frmSearchEmpMast"));
    BuildControls();
    setMinimumSize(MinimumWidth, MinimumHeight);
    // Sized before it is shown, or showing would size it to its contents.
    resize(MinimumWidth, InitialHeight);
}

void TfrmSearchEmpMast::UpdateFormFont() {
    TMbkThemeForm::UpdateFormFont();
    // Rows and columns as the font needs them, the window wide enough for every column.
    const QFontMetrics metrics = FgrdEmpMast->fontMetrics();
    FgrdEmpMast->verticalHeader()->setDefaultSectionSize(metrics.height() + RowPadding);
    LayOutColumns();
    int gridWidth = 2 * FgrdEmpMast->frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    for (const TColumn& column : Columns)
        gridWidth += ColumnWidth(column, metrics);
    const QMargins margins = layout()->contentsMargins();
    resize(std::max({width(), sizeHint().width(), gridWidth + margins.left() + margins.right()}), height());
    CenterOnScreen(this);
}

TfrmSearchEmpMast::~TfrmSearchEmpMast() = default;

QLineEdit* TfrmSearchEmpMast::NewSearchBox(const char* name) {
    QLineEdit* box = nullptr;
    if (qstrcmp(name, "edPerNo") == 0) {
        auto* perNo =
            new TReportNumberEdit([this] { return DefaultKeyPrefix(FContext, QStringLiteral("PER")); }, this);
        perNo->SetDisableFormattingCheckBox(FckDisableFormatting);
        box = perNo;
    } else {
        box = new QLineEdit(this);
    }
    box->setObjectName(QLatin1String(name));
    SetUpperCaseInput(box);
    connect(box, &QLineEdit::textEdited, this,
            [this, box] { RunGuarded(FContext.Ui, [this, box] { IncrementalSearch(*box); }); });
    FSearchBoxes.append(box);
    return box;
}

void TfrmSearchEmpMast::BuildControls() {
    auto* search = new QGroupBox(QStringLiteral("Search"), this);
    search->setObjectName(QStringLiteral("gbSearch"));
    // Kept unchecked: the personnel number box formats what is typed.
    FckDisableFormatting = new QCheckBox(QStringLiteral("&Disable Formatting"), search);
    FckDisableFormatting->setObjectName(QStringLiteral("ckDisableFormatting"));
    FckDisableFormatting->hide();
    auto* boxes = new QGridLayout(search);
    const std::pair<const char*, const char*> captions[] = {
        {"&Name", "edName"}, {"&Call No", "edCallNo"}, {"&Personnel Number", "edPerNo"}, {"&Unit", "edUnit"}};
    int column = 0;
    for (const auto& [caption, name] : captions) {
        QLineEdit* box = NewSearchBox(name);
        auto* label = new QLabel(QLatin1String(caption), search);
        label->setBuddy(box);
        boxes->addWidget(label, 0, column);
        boxes->addWidget(box, 1, column);
        // Each box as wide as its column below.
        boxes->setColumnStretch(column, Columns[column].Width);
        ++column;
    }

    FgrdEmpMast = new QTableView(this);
    FgrdEmpMast->setObjectName(QStringLiteral("grdEmpMast"));
    FgrdEmpMast->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FgrdEmpMast->verticalHeader()->hide();
    FgrdEmpMast->horizontalHeader()->setStretchLastSection(true);
    FgrdEmpMast->setWordWrap(false);
    for (const TColumn& gridColumn : Columns)
        FModel->SetCaption(QLatin1String(gridColumn.Field), QLatin1String(gridColumn.Title));
    BindTableView(*FgrdEmpMast, *FModel);
    FSorter = new TQvGridSorter(*FgrdEmpMast, FContext.Ui);
    FSorter->AltSortDefs() = {QStringLiteral("Unit=Unit,Name"), QStringLiteral("Name=Name,Unit,CallNo")};
    FSorter->AfterSort = [this](TQvGridSorter&) { GridAfterSort(); };
    connect(FModel.get(), &QAbstractItemModel::modelReset, this, &TfrmSearchEmpMast::LayOutColumns);
    connect(FgrdEmpMast, &QTableView::doubleClicked, this, &TfrmSearchEmpMast::accept);
    connect(&FEmployees.Query(), &TDataSet::CurrentChanged, this, [this] {
        if (FgrdEmpMast->hasFocus())
            ClearSearchBoxes();
    });

    FbtnRemove = new QPushButton(QStringLiteral("&Remove"), this);
    FbtnRemove->setObjectName(QStringLiteral("btnRemove"));
    connect(FbtnRemove, &QPushButton::clicked, this, &TfrmSearchEmpMast::Remove);
    QDialogButtonBox* buttons = AcceptCancelButtons(this, QStringLiteral("OK"), QStringLiteral("btnOK"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmSearchEmpMast::accept);
    FbtnOK = buttons->findChild<QPushButton*>(QStringLiteral("btnOK"));
    FbtnCancel = buttons->findChild<QPushButton*>(QStringLiteral("btnCancel"));
    FbtnOK->setDefault(true);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(FbtnRemove);
    buttonRow->addStretch();
    buttonRow->addWidget(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(search);
    layout->addWidget(FgrdEmpMast, 1);
    layout->addLayout(buttonRow);

    // The dialog sees every key first.
    for (QWidget* control : {static_cast<QWidget*>(FgrdEmpMast), static_cast<QWidget*>(FbtnRemove),
                             static_cast<QWidget*>(FbtnOK), static_cast<QWidget*>(FbtnCancel)})
        control->installEventFilter(this);
    for (QLineEdit* box : FSearchBoxes)
        box->installEventFilter(this);
}

void TfrmSearchEmpMast::LayOutColumns() {
    QHeaderView* titles = FgrdEmpMast->horizontalHeader();
    int position = 0;
    for (const TColumn& column : Columns) {
        if (const TField* field = FEmployees.Query().FindField(QLatin1String(column.Field))) {
            titles->moveSection(titles->visualIndex(field->Index()), position++);
            titles->resizeSection(field->Index(), ColumnWidth(column, FgrdEmpMast->fontMetrics()));
        }
    }
    if (const TField* agency = FEmployees.Query().FindField(QStringLiteral("Agency")))
        titles->hideSection(agency->Index());
}

// ---- opening ----

void TfrmSearchEmpMast::Prepare(const QString& description, TQvSQLDatabase& connection, const QString& perNo,
                                QChar key, TqvSearchField searchField, const QString& removalPrevention) {
    FRemovalPrevention = removalPrevention;
    FDescription = description.trimmed();
    if (FDescription.isEmpty())
        FDescription = QStringLiteral("Person");
    setWindowTitle(FDescription + QStringLiteral(" Lookup"));
    FbtnRemove->setToolTip(QStringLiteral("Remove ") + FDescription);
    FKey = key;
    PersonPerNo = perNo;
    FSearchField = searchField;
    const bool removable = !perNo.isEmpty();
    FEmployees.Prepare(connection, removable ? QStringLiteral("<Remove ") + FDescription + u'>' : QString());
    FbtnRemove->setVisible(removable);
    FbtnRemove->setEnabled(removable);
    FDeletePerson = false;
    // Sorted before it opens, so that it is read once.
    FSorter->SetSortOrder(QStringLiteral("Name"), false);
    FEmployees.Query().Open();
}

void TfrmSearchEmpMast::setVisible(bool visible) {
    // After the dialog's own focus handling, which selects the text of the focused edit.
    QDialog::setVisible(visible);
    if (!visible || FStarted)
        return;
    FStarted = true;
    RunGuarded(FContext.Ui, [this] { StartSearch(); });
}

void TfrmSearchEmpMast::StartSearch() {
    FSorter->SetSortOrder(QStringLiteral("Name"), false);
    if (!FKey.isNull()) {
        QLineEdit* box = FSearchBoxes.at(static_cast<int>(FSearchField));
        box->setFocus();
        BeginSearch(*box);
        box->setText(QString(FKey).toUpper());
        box->end(false);
        IncrementalSearch(*box);
    } else if (!PersonPerNo.isEmpty()) {
        FEmployees.Query().Locate(QStringLiteral("PerNo"), PersonPerNo);
    }
}

// ---- searching ----

QLineEdit* TfrmSearchEmpMast::SearchBox(const QString& column) const {
    for (QLineEdit* box : FSearchBoxes) {
        if (ColumnOf(*box).compare(column, Qt::CaseInsensitive) == 0)
            return box;
    }
    return nullptr;
}

QString TfrmSearchEmpMast::ColumnOf(const QLineEdit& box) {
    return box.objectName().mid(2);
}

void TfrmSearchEmpMast::GridAfterSort() {
    if (QLineEdit* box = SearchBox(FSorter->SortFieldName()))
        box->setFocus();
}

void TfrmSearchEmpMast::BeginSearch(QLineEdit& box) {
    FSorter->SetSortOrder(ColumnOf(box), false);
    ClearSearchBoxes(&box);
}

void TfrmSearchEmpMast::IncrementalSearch(const QLineEdit& box) {
    if (!box.text().isEmpty())
        FEmployees.Query().Locate(ColumnOf(box), box.text(), {.CaseInsensitive = true, .PartialKey = true});
}

void TfrmSearchEmpMast::ClearSearchBoxes(const QLineEdit* except) {
    for (QLineEdit* box : FSearchBoxes) {
        if (box != except)
            box->clear();
    }
}

void TfrmSearchEmpMast::MoveRow(int step) {
    if (!FEmployees.Query().Active())
        return;
    step < 0 ? FEmployees.Query().Prior() : FEmployees.Query().Next();
}

bool TfrmSearchEmpMast::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto& key = static_cast<const QKeyEvent&>(*event);
    bool consumed = false;
    RunGuarded(FContext.Ui, [&] {
        if (IsArrow(key.key())) {
            MoveRow(key.key() == Qt::Key_Up ? -1 : 1);
            consumed = true;
        } else if (auto* box = qobject_cast<QLineEdit*>(watched); box && FSearchBoxes.contains(box)) {
            consumed = SearchBoxKeyPress(*box, key);
        } else if (watched == FgrdEmpMast) {
            consumed = GridKeyPress(key);
        }
    });
    return consumed;
}

bool TfrmSearchEmpMast::SearchBoxKeyPress(QLineEdit& box, const QKeyEvent& event) {
    // A character starts a search in this box; in an empty box any key but a move does.
    if (IsCharacter(event) || (box.text().isEmpty() && !IsNavigation(event)))
        BeginSearch(box);
    return false;
}

bool TfrmSearchEmpMast::GridKeyPress(const QKeyEvent& event) {
    QLineEdit* box = SearchBox(FSorter->SortFieldName());
    if (!box || !IsCharacter(event))
        return false;
    // Typing in the grid goes on in the search box of its sort column.
    box->setFocus();
    BeginSearch(*box);
    box->setText(event.text().toUpper());
    box->end(false);
    IncrementalSearch(*box);
    return true;
}

// ---- closing ----

void TfrmSearchEmpMast::Remove() {
    FDeletePerson = true;
    accept();
}

void TfrmSearchEmpMast::accept() {
    const bool onRow = FEmployees.Query().Active() && FEmployees.Query().RecNo() >= 0;
    const QString perNo =
        onRow ? FEmployees.Query().FieldByName(QStringLiteral("PerNo")).AsString() : QString();
    if (FDeletePerson || TEmployeeLookupData::IsRemovalRow(perNo)) {
        FDeletePerson = false;
        if (!ConfirmRemoval())
            return;
        PersonPerNo.clear();
        PersonName.clear();
        PersonCallNo.clear();
        PersonUnit.clear();
        PersonAgency.clear();
        QDialog::accept();
        return;
    }
    // With no employee listed there is nothing to choose.
    if (!onRow)
        return;
    PersonPerNo = perNo;
    PersonName = FEmployees.Query().FieldByName(QStringLiteral("Name")).AsString();
    PersonUnit = FEmployees.Query().FieldByName(QStringLiteral("Unit")).AsString();
    PersonCallNo = FEmployees.Query().FieldByName(QStringLiteral("CallNo")).AsString();
    PersonAgency = FEmployees.Query().FieldByName(QStringLiteral("Agency")).AsString();
    QDialog::accept();
}

bool TfrmSearchEmpMast::ConfirmRemoval() {
    if (!FRemovalPrevention.isEmpty()) {
        FContext.Ui.ShowMessage(TMessageKind::Warning, FRemovalPrevention);
        return false;
    }
    return FContext.Ui.Confirm(QStringLiteral("Remove ") + FDescription + u'?');
}
