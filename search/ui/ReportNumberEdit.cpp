#include "search/ui/ReportNumberEdit.h"

#include "data/QvDBCommon.h"
#include "data/ui/QvDBCommonUI.h"

#include <QAbstractButton>
#include <QDate>
#include <QFocusEvent>

namespace {

// The sequence part that entering selects.
constexpr int SequenceSelection = 6;

}  // namespace

QString DefaultKeyPrefix(const QString& agencyAbbreviation, const QDate& today, const QString& kind) {
    return agencyAbbreviation.trimmed() + today.toString(QStringLiteral("yy")) + kind.toUpper().trimmed();
}

void BeginKeyEdit(QLineEdit& edit, const QString& defaultPrefix) {
    if (edit.text().isEmpty())
        edit.setText(defaultPrefix);
    const std::optional<TReportNumber> number = SplitReportNumber(edit.text());
    if (number && !number->Sequence.isEmpty())
        edit.setSelection(static_cast<int>(edit.text().size() - number->Sequence.size()), SequenceSelection);
    else
        edit.setCursorPosition(static_cast<int>(edit.text().size()));
}

void ReportNumberEditExit(QLineEdit& edit) {
    if (edit.text().isEmpty())
        return;
    const QString normalized = NormalizeReportNumber(edit.text());
    bool isNumber = false;
    const int sequence = ReportNumberSequence(normalized).toInt(&isNumber);
    if (isNumber && sequence == 0)
        edit.clear();
    else
        edit.setText(normalized);
}

TReportNumberEdit::TReportNumberEdit(std::function<QString()> defaultPrefix, QWidget* parent)
    : QLineEdit(parent), FDefaultPrefix(std::move(defaultPrefix)) {
    SetUpperCaseInput(this);
}

bool TReportNumberEdit::Formatting() const {
    return !FDisableFormatting || !FDisableFormatting->isChecked();
}

void TReportNumberEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    if (Formatting() && event->reason() != Qt::PopupFocusReason)
        BeginKeyEdit(*this, FDefaultPrefix());
}

// Before the edit's own handling, which tells the frame that the value is final.
void TReportNumberEdit::focusOutEvent(QFocusEvent* event) {
    if (Formatting() && event->reason() != Qt::PopupFocusReason)
        ReportNumberEditExit(*this);
    QLineEdit::focusOutEvent(event);
}
