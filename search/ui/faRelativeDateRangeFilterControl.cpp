#include "search/ui/faRelativeDateRangeFilterControl.h"

#include "search/ui/FilterWidgets.h"
#include "search/ui/NullableEditors.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int ControlWidth = 250;
constexpr int ControlHeight = 25;
constexpr int PickerWidth = 103;
constexpr int PickerHeight = 21;
constexpr int MenuButtonWidth = 24;
constexpr int ArrowWidth = 15;
constexpr int LabelSpacing = 4;

QToolButton* NewArrowButton(Qt::ArrowType arrow, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setArrowType(arrow);
    button->setAutoRepeat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedWidth(ArrowWidth);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    return button;
}

TNullableDateEdit* NewDatePicker(const QString& name, QWidget* parent) {
    auto* picker = new TNullableDateEdit(parent);
    picker->setObjectName(name);
    picker->setFixedSize(PickerWidth, PickerHeight);
    return picker;
}

}  // namespace

TSpinButton::TSpinButton(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setFixedWidth(ArrowWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QToolButton* up = NewArrowButton(Qt::UpArrow, this);
    QToolButton* down = NewArrowButton(Qt::DownArrow, this);
    layout->addWidget(up);
    layout->addWidget(down);
    connect(up, &QToolButton::clicked, this, &TSpinButton::UpClicked);
    connect(down, &QToolButton::clicked, this, &TSpinButton::DownClicked);
}

void TSpinButton::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Up)
        Q_EMIT UpClicked();
    else if (event->key() == Qt::Key_Down)
        Q_EMIT DownClicked();
    else
        QWidget::keyPressEvent(event);
}

TfraRelativeDateRangeFilterControl::TfraRelativeDateRangeFilterControl(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("fraRelativeDateRangeFilterControl"));
    setMinimumSize(ControlWidth, ControlHeight);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    FOuterPanel = new QWidget(this);
    FOuterPanel->setObjectName(QStringLiteral("OuterPanel"));
    FInnerPanel = new QWidget(FOuterPanel);
    FInnerPanel->setObjectName(QStringLiteral("InnerPanel"));

    FCustomEdit = new QLineEdit(FInnerPanel);
    FCustomEdit->setObjectName(QStringLiteral("CustomEdit"));
    FCustomEdit->setReadOnly(true);
    FFromSpinButton = new TSpinButton(FInnerPanel);
    FFromSpinButton->setObjectName(QStringLiteral("FromSpinButton"));
    FToSpinButton = new TSpinButton(FInnerPanel);
    FToSpinButton->setObjectName(QStringLiteral("ToSpinButton"));
    FFromDatePicker = NewDatePicker(QStringLiteral("FromDatePicker"), FInnerPanel);
    FToLabel = new QLabel(QStringLiteral("to"), FInnerPanel);
    FToLabel->setObjectName(QStringLiteral("ToLabel"));
    FToDatePicker = NewDatePicker(QStringLiteral("ToDatePicker"), FInnerPanel);

    FPresetsMenu = new QMenu(this);
    FPresetsMenu->setObjectName(QStringLiteral("PresetsMenu"));
    FMenuButton = new QToolButton(FInnerPanel);
    FMenuButton->setObjectName(QStringLiteral("MenuButton"));
    FMenuButton->setText(QStringLiteral("..."));
    FMenuButton->setFixedWidth(MenuButtonWidth);
    FMenuButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    FMenuButton->setFocusPolicy(Qt::StrongFocus);
    FMenuButton->setPopupMode(QToolButton::InstantPopup);
    FMenuButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    FMenuButton->setMenu(FPresetsMenu);

    auto* inner = new QHBoxLayout(FInnerPanel);
    inner->setContentsMargins(0, 2, 1, 2);
    inner->setSpacing(0);
    inner->addWidget(FCustomEdit, 1);
    inner->addWidget(FFromSpinButton);
    inner->addWidget(FToSpinButton);
    inner->addWidget(FFromDatePicker);
    inner->addSpacing(LabelSpacing);
    inner->addWidget(FToLabel);
    inner->addSpacing(LabelSpacing);
    inner->addWidget(FToDatePicker);
    inner->addSpacing(1);
    inner->addWidget(FMenuButton);
    // The edit takes the room it is given; beside the pickers it stays right of the menu button.
    inner->addStretch(0);
    auto* outer = new QHBoxLayout(FOuterPanel);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(FInnerPanel);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FOuterPanel);

    using TRangeFilter = TRelativeDateRangeFilterUI;
    connect(FFromSpinButton, &TSpinButton::UpClicked, this,
            [this] { Change([](TRangeFilter& f) { f.FromSpinClick(true); }); });
    connect(FFromSpinButton, &TSpinButton::DownClicked, this,
            [this] { Change([](TRangeFilter& f) { f.FromSpinClick(false); }); });
    connect(FToSpinButton, &TSpinButton::UpClicked, this,
            [this] { Change([](TRangeFilter& f) { f.ToSpinClick(true); }); });
    connect(FToSpinButton, &TSpinButton::DownClicked, this,
            [this] { Change([](TRangeFilter& f) { f.ToSpinClick(false); }); });
    for (TNullableDateEdit* picker : {FFromDatePicker, FToDatePicker})
        connect(picker, &TNullableDateEdit::CloseUp, this,
                &TfraRelativeDateRangeFilterControl::DatePickerCloseUp);
    connect(FPresetsMenu, &QMenu::aboutToShow, this, [this] {
        for (QAction* item : FPresetsMenu->actions()) {
            if (item->isCheckable() && FRelativeDateRangeFilter)
                item->setChecked(
                    FRelativeDateRangeFilter->Presets()
                        .at(item->data().toInt())
                        .ID.compare(FRelativeDateRangeFilter->CurrentPresetID(), Qt::CaseInsensitive) == 0);
        }
    });
}

std::unique_ptr<TRelativeDateRangeFilterUI> TfraRelativeDateRangeFilterControl::CreateRelativeDateRangeFilter(
    const QString& fieldName, TClock clock) {
    auto filter = std::make_unique<TRelativeDateRangeFilterUI>(fieldName);
    filter->Clock = std::move(clock);
    filter->SetCustomEdit(BindEdit(FCustomEdit));
    filter->SetFromSpinButton(BindControl(FFromSpinButton));
    filter->SetToSpinButton(BindControl(FToSpinButton));
    filter->SetFromDatePicker(BindDateEdit(FFromDatePicker));
    filter->SetToDatePicker(BindDateEdit(FToDatePicker, {FToLabel}));
    filter->SetContainerControl(BindControl(FOuterPanel));
    filter->BuildPresets();
    FRelativeDateRangeFilter = filter.get();
    BuildPresetsMenu();
    return filter;
}

void TfraRelativeDateRangeFilterControl::BuildPresetsMenu() {
    FPresetsMenu->clear();
    // The radio items show which of them is current; a preset of the others marks none.
    auto* radioItems = new QActionGroup(FPresetsMenu);
    radioItems->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    const std::vector<TRelativeDateRangePreset>& presets = FRelativeDateRangeFilter->Presets();
    for (int i = 0; i < static_cast<int>(presets.size()); ++i) {
        QAction* item = FPresetsMenu->addAction(presets[i].Caption);
        item->setData(i);
        if (presets[i].RadioItem) {
            item->setCheckable(true);
            radioItems->addAction(item);
        }
        connect(item, &QAction::triggered, this, [this, i] { PresetsMenuItemClick(i); });
    }
}

void TfraRelativeDateRangeFilterControl::PresetsMenuItemClick(int presetIndex) {
    Change([presetIndex](TRelativeDateRangeFilterUI& filter) {
        filter.SetCurrentPresetID(filter.Presets().at(presetIndex).ID);
    });
}

void TfraRelativeDateRangeFilterControl::DatePickerCloseUp() {
    Change([](TRelativeDateRangeFilterUI& filter) {
        filter.UpdateFromControls();
        filter.UpdateControls();
    });
}

void TfraRelativeDateRangeFilterControl::Change(
    const std::function<void(TRelativeDateRangeFilterUI&)>& change) {
    if (!FRelativeDateRangeFilter)
        return;
    change(*FRelativeDateRangeFilter);
    Q_EMIT RangeChanged();
}
