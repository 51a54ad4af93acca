#include "search/ui/SearchControls.h"

#include "data/DataSet.h"
#include "data/ui/QvDBCommonUI.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>

#include <algorithm>

namespace {

constexpr int PageMargin = 4;
constexpr int RowSpacing = 3;
// The frame and padding of an edit, and the arrow of a combo box beside its text.
constexpr int ControlFrameWidth = 12;
constexpr int ArrowWidth = 20;
// What a lookup shows of its choice without being widened, and a list of choices at most.
constexpr int LookupCharacters = 9;
constexpr int LongestLookupCharacters = 16;
constexpr int ChoiceCharacters = 12;

// Calls the handlers of a widget's focus changes.
class TFocusWatcher : public QObject {
public:
    TFocusWatcher(QWidget* widget, std::function<void()> entered, std::function<void()> left)
        : QObject(widget), FEntered(std::move(entered)), FLeft(std::move(left)) {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::FocusIn && event->type() != QEvent::FocusOut)
            return false;
        // The widget's own drop-down list takes the focus for a moment and gives it back.
        if (static_cast<QFocusEvent*>(event)->reason() == Qt::PopupFocusReason)
            return false;
        const std::function<void()>& handler = event->type() == QEvent::FocusIn ? FEntered : FLeft;
        if (handler)
            handler();
        return false;
    }

private:
    std::function<void()> FEntered;
    std::function<void()> FLeft;
};

}  // namespace

QLineEdit* NewSearchEdit(const QString& name, int maxLength, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    if (maxLength > 0) {
        edit->setMaxLength(maxLength);
        SetWidthInCharacters(edit, maxLength);
    }
    SetUpperCaseInput(edit);
    return edit;
}

void SetWidthInCharacters(QWidget* control, int characters) {
    control->setFixedWidth(control->fontMetrics().horizontalAdvance(QString(std::max(characters, 3), u'X')) +
                           ControlFrameWidth);
}

QCheckBox* NewSearchCheckBox(const QString& name, const QString& caption, QWidget* parent) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    return box;
}

QGridLayout* NewPageGrid(QWidget* page) {
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(PageMargin, PageMargin, PageMargin, PageMargin);
    grid->setVerticalSpacing(RowSpacing);
    return grid;
}

QLabel* AddSearchField(QGridLayout& grid, int row, int column, const QString& caption, QWidget* field,
                       int rowSpan, int columnSpan) {
    auto* label = new QLabel(caption, field->parentWidget());
    label->setBuddy(field);
    // A caption beside a tall control stays at its top.
    grid.addWidget(label, row, 2 * column, rowSpan > 1 ? Qt::AlignTop : Qt::Alignment());
    // A control of one row keeps its height when a tall control beside it widens the row.
    grid.addWidget(field, row, 2 * column + 1, rowSpan, columnSpan,
                   rowSpan > 1 ? Qt::Alignment() : Qt::AlignVCenter);
    return label;
}

void FinishPageGrid(QGridLayout& grid) {
    grid.setColumnStretch(grid.columnCount(), 1);
    grid.setRowStretch(grid.rowCount(), 1);
}

QComboBox* NewMappedComboBox(const QString& name, int maxLength, QWidget* parent) {
    auto* comboBox = new QComboBox(parent);
    comboBox->setObjectName(name);
    comboBox->setEditable(true);
    comboBox->setInsertPolicy(QComboBox::NoInsert);
    if (maxLength > 0) {
        comboBox->lineEdit()->setMaxLength(maxLength);
        comboBox->setFixedWidth(
            comboBox->fontMetrics().horizontalAdvance(QString(std::min(maxLength, ChoiceCharacters), u'X')) +
            ControlFrameWidth + ArrowWidth);
    }
    SetUpperCaseInput(comboBox->lineEdit());
    comboBox->setCurrentIndex(-1);
    return comboBox;
}

void OnFocusChange(QWidget* widget, std::function<void()> entered, std::function<void()> left) {
    new TFocusWatcher(widget, std::move(entered), std::move(left));
}

TLookupComboBox::TLookupComboBox(const QString& name, QWidget* parent) : QComboBox(parent) {
    setObjectName(name);
    // As wide as its longest choice, within bounds.
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    setMinimumContentsLength(LookupCharacters);
    setMaximumWidth(fontMetrics().horizontalAdvance(QString(LongestLookupCharacters, u'X')) + ArrowWidth);
}

void TLookupComboBox::showPopup() {
    if (auto* list = qobject_cast<QListView*>(view())) {
        for (int row = 0; row < count(); ++row) {
            const QVariant included = itemData(row, IncludedRole);
            list->setRowHidden(row, included.isValid() && !included.toBool());
        }
    }
    QComboBox::showPopup();
}

void TLookupComboBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        setCurrentIndex(-1);
        Q_EMIT activated(-1);
        return;
    }
    QComboBox::keyPressEvent(event);
}

void LoadComboItems(QComboBox& comboBox, TDataSet& dataSet, const QStringList& shownFields,
                    const QString& idField, const QString& includedField) {
    const QString text = comboBox.currentText();
    const QVariant value = comboBox.currentData();
    comboBox.clear();
    const int position = dataSet.RecNo();
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
        QStringList shown;
        for (const QString& field : shownFields)
            shown.append(dataSet.FieldByName(field).AsString());
        comboBox.addItem(shown.join(QStringLiteral(" - ")), dataSet.FieldByName(idField).AsString());
        if (!includedField.isEmpty())
            comboBox.setItemData(comboBox.count() - 1, dataSet.FieldByName(includedField).AsBoolean(),
                                 TLookupComboBox::IncludedRole);
    }
    dataSet.SetRecNo(position);
    if (comboBox.isEditable())
        comboBox.setEditText(text);
    else
        comboBox.setCurrentIndex(value.isNull() ? -1 : comboBox.findData(value));
}
