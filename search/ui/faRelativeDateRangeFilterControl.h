#pragma once
// The date range control: a read-only text with the range (and spin buttons to widen or
// narrow it) or two date pickers, whichever the chosen preset shows, and a "..." button with
// the menu of presets. The filter it makes belongs to the search frame's filter list.

#include "search/RelativeDateRangeFilter.h"

#include <QFrame>

class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;
class TNullableDateEdit;

// A pair of small arrow buttons that step a value up or down; Up and Down keys do the same.
class TSpinButton : public QWidget {
    Q_OBJECT

public:
    explicit TSpinButton(QWidget* parent = nullptr);

Q_SIGNALS:
    void UpClicked();
    void DownClicked();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

class TfraRelativeDateRangeFilterControl : public QFrame {
    Q_OBJECT

public:
    explicit TfraRelativeDateRangeFilterControl(QWidget* parent = nullptr);

    // Makes the control's filter on fieldName, bound to its controls, with the standard presets
    // ("Range" current). The caller adds it to a filter list, which owns it; the control must
    // not outlive that list (controls live on the frame's pages, which go first).
    std::unique_ptr<TRelativeDateRangeFilterUI> CreateRelativeDateRangeFilter(const QString& fieldName,
                                                                              TClock clock = SystemClock());
    TRelativeDateRangeFilterUI* RelativeDateRangeFilter() const { return FRelativeDateRangeFilter; }

    QLineEdit* CustomEdit() const { return FCustomEdit; }
    TSpinButton* FromSpinButton() const { return FFromSpinButton; }
    TSpinButton* ToSpinButton() const { return FToSpinButton; }
    QToolButton* MenuButton() const { return FMenuButton; }
    TNullableDateEdit* FromDatePicker() const { return FFromDatePicker; }
    TNullableDateEdit* ToDatePicker() const { return FToDatePicker; }
    QMenu* PresetsMenu() const { return FPresetsMenu; }

Q_SIGNALS:
    // The user changed the range: a preset, a spin click or a picked date.
    void RangeChanged();

private:
    void BuildPresetsMenu();
    void PresetsMenuItemClick(int presetIndex);
    void DatePickerCloseUp();
    // Runs a change of the filter when there is one, and tells of it.
    void Change(const std::function<void(TRelativeDateRangeFilterUI&)>& change);

    TRelativeDateRangeFilterUI* FRelativeDateRangeFilter = nullptr;
    QWidget* FOuterPanel;
    QWidget* FInnerPanel;
    QLineEdit* FCustomEdit;
    TSpinButton* FFromSpinButton;
    TSpinButton* FToSpinButton;
    QToolButton* FMenuButton;
    TNullableDateEdit* FFromDatePicker;
    QLabel* FToLabel;
    TNullableDateEdit* FToDatePicker;
    QMenu* FPresetsMenu;
};
