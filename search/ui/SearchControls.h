#pragma once
// The controls on the search frames' pages: upper-case edits, check boxes, lookups that can be
// emptied again, editable lists of choices, and the handlers of entering and leaving a control.

#include <QComboBox>

#include <functional>

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class TDataSet;

// An edit whose typed letters are upper case, as wide as its longest text (0 for no limit).
QLineEdit* NewSearchEdit(const QString& name, int maxLength, QWidget* parent);
// Makes the control as wide as characters upper-case letters and its frame.
void SetWidthInCharacters(QWidget* control, int characters);
QCheckBox* NewSearchCheckBox(const QString& name, const QString& caption, QWidget* parent);
// The grid of a page of search controls: pairs of caption and control side by side, with
// room to the right and below, tight enough for four rows in the search area.
QGridLayout* NewPageGrid(QWidget* page);
// The caption (whose mnemonic moves the focus to the control) in grid column 2 * column and the
// control beside it, spanning rowSpan rows and columnSpan grid columns.
QLabel* AddSearchField(QGridLayout& grid, int row, int column, const QString& caption, QWidget* field,
                       int rowSpan = 1, int columnSpan = 1);
// Leaves what the controls do not fill empty, at the right and at the bottom of the page.
void FinishPageGrid(QGridLayout& grid);
// An editable list of choices whose typed text is upper case (a mapped combo box): a typed
// text that is no choice's stands for itself.
QComboBox* NewMappedComboBox(const QString& name, int maxLength, QWidget* parent);

// Runs entered when the widget gets the focus and left when it loses it, but not while it only
// opens its own drop-down list or calendar.
void OnFocusChange(QWidget* widget, std::function<void()> entered, std::function<void()> left);

// A drop-down list of choices whose values are their Qt::UserRole data. Delete or Backspace
// empties it. A choice whose IncludedRole data is false is no longer offered: it stays in the
// list, so that a value that holds it still shows, but the drop-down leaves it out.
class TLookupComboBox : public QComboBox {
    Q_OBJECT

public:
    static constexpr int IncludedRole = Qt::UserRole + 1;

    explicit TLookupComboBox(const QString& name, QWidget* parent = nullptr);

    void showPopup() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// The choices of a combo box from a dataset's rows: each row's shown fields (joined by " - ")
// mapped to its id; with includedField, a row whose field is false is a choice no longer
// offered. The current choice, or an editable box's text, stays.
void LoadComboItems(QComboBox& comboBox, TDataSet& dataSet, const QStringList& shownFields,
                    const QString& idField, const QString& includedField = {});
