#pragma once
// Edits of report numbers (MNI, MBI, MVI and MHI numbers): entering an empty one fills in the
// agency's prefix for the current year and kind; leaving one writes the number in full, or
// empties it when only the prefix is left.

#include <QLineEdit>

#include <functional>

class QAbstractButton;

// The prefix an empty edit receives: the agency's abbreviation, the year in two digits, the kind.
QString DefaultKeyPrefix(const QString& agencyAbbreviation, const QDate& today, const QString& kind);

// Entering: an empty edit takes defaultPrefix; the six characters from the start of a
// number's sequence are selected, else the caret goes to the end.
void BeginKeyEdit(QLineEdit& edit, const QString& defaultPrefix);
// Leaving: the text becomes its normalised report number; one whose sequence is 0 empties the edit.
void ReportNumberEditExit(QLineEdit& edit);

class TReportNumberEdit : public QLineEdit {
    Q_OBJECT

public:
    // defaultPrefix is asked on every entry into an empty edit.
    explicit TReportNumberEdit(std::function<QString()> defaultPrefix, QWidget* parent = nullptr);

    // While the box is checked, the edit keeps exactly what the user typed.
    void SetDisableFormattingCheckBox(QAbstractButton* checkBox) { FDisableFormatting = checkBox; }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool Formatting() const;

    std::function<QString()> FDefaultPrefix;
    QAbstractButton* FDisableFormatting = nullptr;
};
