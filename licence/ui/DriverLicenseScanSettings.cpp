#include "licence/ui/DriverLicenseScanSettings.h"

#include "data/QvErrors.h"
#include "data/dmMastCfg.h"
#include "licence/ui/fmDriverLicenseScan.h"

namespace {

const QString ComPortSetting = QStringLiteral("ComPort");
const QString ComEnabledSetting = QStringLiteral("ComEnabled");

}  // namespace

TDriverLicenseScanSettings::TDriverLicenseScanSettings(TdtmMastCfg& mastCfg, const QString& computerName)
    : FMastCfg(mastCfg), FComputerName(computerName.isEmpty() ? QStringLiteral("unknown") : computerName) {}

QString TDriverLicenseScanSettings::Key(const QString& setting) const {
    return QStringLiteral("%1 (%2)").arg(setting, FComputerName);
}

int TDriverLicenseScanSettings::ComPort() {
    return FMastCfg.SharedIniReadInteger(Group, Key(ComPortSetting), 0);
}

bool TDriverLicenseScanSettings::ComEnabled() {
    try {
        return FMastCfg.SharedIniReadBool(Group, Key(ComEnabledSetting), false);
    } catch (const EConvertError&) {
        return false;
    }
}

void TDriverLicenseScanSettings::WriteComPort(int value) {
    FMastCfg.SharedIniWriteString(Group, Key(ComPortSetting), QString::number(value));
}

void TDriverLicenseScanSettings::WriteComEnabled(bool value) {
    FMastCfg.SharedIniWriteString(Group, Key(ComEnabledSetting),
                                  value ? QStringLiteral("True") : QStringLiteral("False"));
}

bool ScanDriverLicense(IMessageUI& ui, TdtmMastCfg& mastCfg, TQvDriverLicenseInfo& info, QWidget* parent) {
    TDriverLicenseScanSettings settings(mastCfg);
    TfrmDriverLicenseScan dialog(ui, info, parent);
    dialog.SetComPort(settings.ComPort());
    dialog.SetComEnabled(settings.ComEnabled());
    // What the dialog could take of the settings; only what the user changed from there is written.
    const int comPort = dialog.ComPort();
    const bool comEnabled = dialog.ComEnabled();
    const bool accepted = dialog.exec() == QDialog::Accepted;
    if (dialog.ComPort() != comPort)
        settings.WriteComPort(dialog.ComPort());
    if (dialog.ComEnabled() != comEnabled)
        settings.WriteComEnabled(dialog.ComEnabled());
    return accepted;
}
