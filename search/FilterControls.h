#pragma once
// What a filter needs of the controls it is bound to. The filter model knows no widgets:
// the search frames bind their widgets through the adapters of FilterWidgets.h, and an
// adapter whose widget is gone does nothing.

#include <QDate>
#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

class IFilterControl {
public:
    virtual ~IFilterControl() = default;
    // A container passes the state on to every control inside it.
    virtual void SetEnabled(bool enabled) = 0;
    virtual void SetVisible(bool visible) = 0;
};

class IFilterCheckBox : public IFilterControl {
public:
    virtual bool Checked() const = 0;
    // With notify false the box's own handlers do not hear of the change.
    virtual void SetChecked(bool checked, bool notify) = 0;
};

// An edit, a lookup combo or a mapped combo box.
class IFilterTextControl : public IFilterControl {
public:
    // What the control shows.
    virtual QString Text() const = 0;
    virtual void SetText(const QString& text) = 0;
    // The value behind the text: a lookup's key or a combo box's mapped value; a plain edit's text.
    virtual QString Value() const = 0;
    virtual void SetValue(const QString& value) = 0;
    virtual void SetHint(const QString& hint) = 0;
    virtual void SetReadOnly(bool readOnly) = 0;
};

// A date picker that can stay empty.
class IFilterDateControl : public IFilterControl {
public:
    // Null when the picker is empty.
    virtual QDate Date() const = 0;
    virtual void SetDate(const QDate& date) = 0;
};

// The current date and time; the relative dates and the report-number prefix ask it.
using TClock = std::function<QDateTime()>;
TClock SystemClock();
