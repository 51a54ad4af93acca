#pragma once
// The intel flags a person search can ask for: a check box for each flag column of the person.
// The site's own flags I_OTHER01 to I_OTHER12 carry the captions that the intel configuration
// gives them; one without a caption is hidden.

#include <QDialog>

#include <vector>

class QCheckBox;
class TQvMSTable;

class TfrmMniSearchIntelFlags : public QDialog {
    Q_OBJECT

public:
    // Reads the captions of the site's own flags from the intel configuration table.
    explicit TfrmMniSearchIntelFlags(TQvMSTable& intelTable, QWidget* parent = nullptr);

    // The flag columns, in the order of the person search's filters.
    static QStringList FlagColumns();
    QCheckBox* CheckBox(const QString& column) const;
    // The captions of the checked, shown flags, sorted.
    QStringList ActiveIntelFlags() const;
    void ClearFlags();

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct TFlagBox {
        QString Column;
        QCheckBox* Box;
    };
    std::vector<TFlagBox> FFlags;
};
