#include "search/ui/fmMniSearchIntelFlags.h"

#include "data/QvMSAccess.h"
#include "data/ui/QvDBCommonUI.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

struct TStandardFlag {
    const char* Column;
    const char* Caption;
};
constexpr TStandardFlag StandardFlags[] = {{"I_ConBurg", "Burglar"},
                                           {"I_FTA", "Prior FTA"},
                                           {"I_PDUI", "Prior DUI"},
                                           {"I_VIOLENT", "Violent"},
                                           {"I_GANGASS", "Gang Associate"},
                                           {"I_GANGMEM", "Gang Member"},
                                           {"I_REGSXPR", "Sex Predator"},
                                           {"I_CONSXOF", "Sex Offender"},
                                           {"I_REGCRIM", "Registered Criminal"},
                                           {"I_CONFEL", "Convicted Felon"},
                                           {"I_PRISREL", "Prison Releasee"},
                                           {"I_CONAROB", "Armed Robber"},
                                           {"I_NARCVIO", "Narcotics Violator"},
                                           {"I_UNIVPRE", "Univ. Precautions"},
                                           {"MENCHALL", "Mentally Challenged"},
                                           {"PHYCHALL", "Physically Challenged"},
                                           {"I_CWP", "Concealed Weapon"},
                                           {"I_SUICIDE", "Suicide [Risk/Threat]"},
                                           {"I_LEO", "Law Enforcement"},
                                           {"I_STATEATT", "State Attorney"},
                                           {"I_PRIVATT", "Private Attorney"},
                                           {"I_SHOCAP", "SHO (Juvenile)"},
                                           {"I_DECEASED", "Deceased"},
                                           {"I_ThreatToLawEnforcement", "Threat to Law Enforcment"}};
constexpr int SiteFlags = 12;
// The boxes run top to bottom, then on in the next column.
constexpr int RowsPerColumn = 12;
constexpr int Margin = 15;

QString SiteFlagColumn(int number) {
    return QStringLiteral("I_OTHER%1").arg(number, 2, 10, QLatin1Char('0'));
}

}  // namespace

QStringList TfrmMniSearchIntelFlags::FlagColumns() {
    QStringList columns;
    for (const TStandardFlag& flag : StandardFlags)
        columns.append(QLatin1String(flag.Column));
    for (int number = 1; number <= SiteFlags; ++number)
        columns.append(SiteFlagColumn(number));
    return columns;
}

TfrmMniSearchIntelFlags::TfrmMniSearchIntelFlags(TQvMSTable& intelTable, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmMniSearchIntelFlags"));
    setWindowTitle(QStringLiteral("Intel Flags"));
    for (const TStandardFlag& flag : StandardFlags)
        FFlags.push_back({QLatin1String(flag.Column), new QCheckBox(QLatin1String(flag.Caption), this)});
    intelTable.Open();
    for (int number = 1; number <= SiteFlags; ++number) {
        const QString column = SiteFlagColumn(number);
        const QString caption = intelTable.IsEmpty() ? QString() : intelTable.FieldByName(column).AsString();
        auto* box = new QCheckBox(caption, this);
        box->setVisible(!caption.isEmpty());
        FFlags.push_back({column, box});
    }
    intelTable.Close();

    auto* flags = new QGridLayout;
    flags->setContentsMargins(Margin, Margin, Margin, Margin);
    int shown = 0;
    for (const TFlagBox& flag : FFlags) {
        flag.Box->setObjectName(QStringLiteral("CheckBox") + flag.Column);
        if (flag.Box->isVisibleTo(this)) {
            flags->addWidget(flag.Box, shown % RowsPerColumn, shown / RowsPerColumn);
            ++shown;
        }
    }
    auto* buttons = AcceptCancelButtons(this, QStringLiteral("OK"), QStringLiteral("btnOK"));
    buttons->findChild<QPushButton*>(QStringLiteral("btnOK"))->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(flags);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QCheckBox* TfrmMniSearchIntelFlags::CheckBox(const QString& column) const {
    for (const TFlagBox& flag : FFlags) {
        if (flag.Column == column)
            return flag.Box;
    }
    return nullptr;
}

QStringList TfrmMniSearchIntelFlags::ActiveIntelFlags() const {
    QStringList active;
    for (const TFlagBox& flag : FFlags) {
        if (flag.Box->isChecked() && flag.Box->isVisibleTo(this))
            active.append(flag.Box->text());
    }
    active.sort();
    return active;
}

void TfrmMniSearchIntelFlags::ClearFlags() {
    for (const TFlagBox& flag : FFlags)
        flag.Box->setChecked(false);
}

void TfrmMniSearchIntelFlags::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FFlags.front().Box->setFocus();
}
