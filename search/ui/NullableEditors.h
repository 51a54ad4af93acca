#pragma once
// Date and number editors that can be empty. Qt's editors always hold a value, which would
// add a condition to every search: here the editor's minimum stands for "empty" and shows
// as a blank.

#include <QDateEdit>
#include <QSpinBox>

#include <optional>

class TNullableDateEdit : public QDateEdit {
    Q_OBJECT

public:
    explicit TNullableDateEdit(QWidget* parent = nullptr);

    // Null when empty.
    QDate Date() const;
    // A null date empties the editor.
    void SetDate(const QDate& date);
    bool IsEmpty() const { return date() == minimumDate(); }

Q_SIGNALS:
    // The user picked a day in the calendar, emptied the editor or left it.
    void CloseUp();

protected:
    // Delete or Backspace over the whole text empties the editor; a digit or a step typed
    // into an empty editor starts from today.
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

class TNullableSpinBox : public QSpinBox {
    Q_OBJECT

public:
    explicit TNullableSpinBox(QWidget* parent = nullptr);

    // The values the user may enter; below them lies the empty value.
    void SetValueRange(int minimum, int maximum);
    std::optional<int> Value() const;
    void SetValue(std::optional<int> value);
    bool IsEmpty() const { return value() == minimum(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
