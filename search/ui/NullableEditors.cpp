#include "search/ui/NullableEditors.h"

#include "search/FilterText.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

// The date that stands for "empty": before any date a records system holds.
const QDate EmptyDate(1752, 9, 14);
// Shown for the empty value: a blank, since an empty text would show the value itself.
const QString EmptyText = QStringLiteral(" ");

bool IsClearKey(const QKeyEvent* event) {
    return event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace;
}

bool IsDigitKey(const QKeyEvent* event) {
    return !event->text().isEmpty() && event->text().front().isDigit();
}

bool IsStepKey(const QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            return true;
        default:
            return false;
    }
}

bool AllSelected(const QAbstractSpinBox& editor, const QLineEdit* line) {
    return line && !editor.text().isEmpty() && line->selectedText() == editor.text();
}

}  // namespace

TNullableDateEdit::TNullableDateEdit(QWidget* parent) : QDateEdit(parent) {
    setCalendarPopup(true);
    setMinimumDate(EmptyDate);
    setSpecialValueText(EmptyText);
    setDisplayFormat(ShortDateFormat());
    SetDate({});
    calendarWidget()->installEventFilter(this);
    connect(calendarWidget(), &QCalendarWidget::clicked, this, &TNullableDateEdit::CloseUp);
    connect(calendarWidget(), &QCalendarWidget::activated, this, &TNullableDateEdit::CloseUp);
    connect(this, &QDateEdit::editingFinished, this, &TNullableDateEdit::CloseUp);
}

QDate TNullableDateEdit::Date() const {
    return IsEmpty() ? QDate() : date();
}

void TNullableDateEdit::SetDate(const QDate& date) {
    setDate(date.isValid() ? date : minimumDate());
}

void TNullableDateEdit::keyPressEvent(QKeyEvent* event) {
    if (IsClearKey(event) && (IsEmpty() || AllSelected(*this, lineEdit()))) {
        SetDate({});
        Q_EMIT CloseUp();
        return;
    }
    if (IsEmpty() && (IsDigitKey(event) || IsStepKey(event))) {
        setDate(QDate::currentDate());
        setSelectedSection(sectionAt(0));
        if (IsStepKey(event))
            return;
    }
    QDateEdit::keyPressEvent(event);
}

// The calendar of an empty editor opens on the current month, not on the empty date's.
bool TNullableDateEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == calendarWidget() && event->type() == QEvent::Show && IsEmpty()) {
        const QDate today = QDate::currentDate();
        calendarWidget()->setCurrentPage(today.year(), today.month());
    }
    return QDateEdit::eventFilter(watched, event);
}

TNullableSpinBox::TNullableSpinBox(QWidget* parent) : QSpinBox(parent) {
    setSpecialValueText(EmptyText);
    SetValueRange(0, 99);
    SetValue(std::nullopt);
}

void TNullableSpinBox::SetValueRange(int minimum, int maximum) {
    setRange(minimum - 1, maximum);
}

std::optional<int> TNullableSpinBox::Value() const {
    return IsEmpty() ? std::nullopt : std::optional<int>(value());
}

void TNullableSpinBox::SetValue(std::optional<int> value) {
    setValue(value.value_or(minimum()));
}

void TNullableSpinBox::keyPressEvent(QKeyEvent* event) {
    if (IsClearKey(event) && (IsEmpty() || AllSelected(*this, lineEdit()))) {
        SetValue(std::nullopt);
        return;
    }
    // The first digit replaces the blank that shows the empty value.
    if (IsEmpty() && IsDigitKey(event) && lineEdit()->text() == specialValueText())
        lineEdit()->clear();
    QSpinBox::keyPressEvent(event);
}
