#include "search/ui/FilterWidgets.h"

#include "data/ui/QvDBCommonUI.h"
#include "search/ui/NullableEditors.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>

namespace {

// The part every adapter shares: the widget, held weakly, and its enabled and visible states.
template <typename TInterface, typename TWidget>
class TWidgetAdapter : public TInterface {
public:
    explicit TWidgetAdapter(TWidget* widget, QList<QWidget*> companions = {})
        : FWidget(widget), FCompanions(companions.begin(), companions.end()) {}

    void SetEnabled(bool enabled) override {
        if (FWidget)
            FWidget->setEnabled(enabled);
    }
    void SetVisible(bool visible) override {
        if (FWidget)
            FWidget->setVisible(visible);
        for (const QPointer<QWidget>& companion : FCompanions) {
            if (companion)
                companion->setVisible(visible);
        }
    }

protected:
    QPointer<TWidget> FWidget;

private:
    QList<QPointer<QWidget>> FCompanions;
};

class TCheckBoxAdapter : public TWidgetAdapter<IFilterCheckBox, QAbstractButton> {
public:
    using TWidgetAdapter::TWidgetAdapter;

    bool Checked() const override { return FWidget && FWidget->isChecked(); }
    void SetChecked(bool checked, bool notify) override {
        if (!FWidget)
            return;
        const QSignalBlocker blocker(notify ? nullptr : FWidget.data());
        FWidget->setChecked(checked);
    }
};

template <typename TWidget>
class TTextAdapter : public TWidgetAdapter<IFilterTextControl, TWidget> {
public:
    using TWidgetAdapter<IFilterTextControl, TWidget>::TWidgetAdapter;

    void SetHint(const QString& hint) override {
        if (this->FWidget)
            this->FWidget->setToolTip(hint);
    }
};

// An editor whose value is the text it shows.
template <typename TWidget>
class TPlainTextAdapter : public TTextAdapter<TWidget> {
public:
    using TTextAdapter<TWidget>::TTextAdapter;

    QString Value() const override { return this->Text(); }
    void SetValue(const QString& value) override { this->SetText(value); }
    void SetReadOnly(bool readOnly) override {
        if (this->FWidget)
            this->FWidget->setReadOnly(readOnly);
    }
};

class TEditAdapter : public TPlainTextAdapter<QLineEdit> {
public:
    using TPlainTextAdapter::TPlainTextAdapter;

    QString Text() const override { return FWidget ? FWidget->text() : QString(); }
    // A read-only text shows its start, where a long one begins.
    void SetText(const QString& text) override {
        if (!FWidget)
            return;
        FWidget->setText(text);
        if (FWidget->isReadOnly())
            FWidget->setCursorPosition(0);
    }
};

class TComboBoxAdapter : public TTextAdapter<QComboBox> {
public:
    using TTextAdapter::TTextAdapter;

    QString Text() const override { return FWidget ? FWidget->currentText() : QString(); }
    void SetText(const QString& text) override {
        if (!FWidget)
            return;
        if (FWidget->isEditable())
            FWidget->setEditText(text);
        else
            FWidget->setCurrentIndex(FWidget->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
    }
    QString Value() const override {
        if (!FWidget)
            return {};
        if (!FWidget->isEditable())
            return FWidget->currentData().toString();
        const int item = FWidget->findText(FWidget->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
        return item < 0 ? FWidget->currentText() : FWidget->itemData(item).toString();
    }
    void SetValue(const QString& value) override {
        if (!FWidget)
            return;
        const int item = value.isEmpty() ? -1 : FWidget->findData(value);
        FWidget->setCurrentIndex(item);
        if (item < 0 && FWidget->isEditable())
            FWidget->setEditText(value);
    }
    void SetReadOnly(bool) override {}
};

// The number as text; empty for the empty value.
class TSpinBoxAdapter : public TPlainTextAdapter<TNullableSpinBox> {
public:
    using TPlainTextAdapter::TPlainTextAdapter;

    QString Text() const override {
        const std::optional<int> value = FWidget ? FWidget->Value() : std::nullopt;
        return value ? QString::number(*value) : QString();
    }
    void SetText(const QString& text) override {
        if (!FWidget)
            return;
        bool ok = false;
        const int value = text.trimmed().toInt(&ok);
        FWidget->SetValue(ok ? std::optional<int>(value) : std::nullopt);
    }
};

class TDateEditAdapter : public TWidgetAdapter<IFilterDateControl, TNullableDateEdit> {
public:
    using TWidgetAdapter::TWidgetAdapter;

    QDate Date() const override { return FWidget ? FWidget->Date() : QDate(); }
    void SetDate(const QDate& date) override {
        if (FWidget)
            FWidget->SetDate(date);
    }
};

class TContainerAdapter : public TWidgetAdapter<IFilterControl, QWidget> {
public:
    using TWidgetAdapter::TWidgetAdapter;

    void SetEnabled(bool enabled) override {
        if (FWidget)
            SetControlsEnabled(FWidget, enabled);
    }
};

}  // namespace

std::shared_ptr<IFilterCheckBox> BindCheckBox(QAbstractButton* checkBox) {
    return std::make_shared<TCheckBoxAdapter>(checkBox);
}

std::shared_ptr<IFilterTextControl> BindEdit(QLineEdit* edit) {
    return std::make_shared<TEditAdapter>(edit);
}

std::shared_ptr<IFilterTextControl> BindComboBox(QComboBox* comboBox) {
    return std::make_shared<TComboBoxAdapter>(comboBox);
}

std::shared_ptr<IFilterTextControl> BindSpinBox(TNullableSpinBox* spinBox) {
    return std::make_shared<TSpinBoxAdapter>(spinBox);
}

std::shared_ptr<IFilterDateControl> BindDateEdit(TNullableDateEdit* dateEdit, QList<QWidget*> companions) {
    return std::make_shared<TDateEditAdapter>(dateEdit, std::move(companions));
}

std::shared_ptr<IFilterControl> BindControl(QWidget* control) {
    return std::make_shared<TContainerAdapter>(control);
}
