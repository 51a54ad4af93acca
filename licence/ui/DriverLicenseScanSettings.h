#pragma once
// The licence reader's settings of one computer, kept in the shared settings (group
// "DriverLicenseScan", keys such as "ComPort (WS-12)"), and the scan that uses them.

#include "data/SystemFacts.h"

#include <QString>

class IMessageUI;
class QWidget;
class TdtmMastCfg;
class TQvDriverLicenseInfo;

class TDriverLicenseScanSettings {
public:
    static inline const QString Group = QStringLiteral("DriverLicenseScan");

    // An empty computer name (it could not be read) stands as "unknown".
    explicit TDriverLicenseScanSettings(TdtmMastCfg& mastCfg, const QString& computerName = ComputerName());

    // The setting's key for this computer: "ComPort (WS-12)".
    QString Key(const QString& setting) const;

    // A value that is missing or unreadable gives no port and the reader switched off.
    int ComPort();
    bool ComEnabled();
    void WriteComPort(int value);
    // "True" or "False".
    void WriteComEnabled(bool value);

private:
    TdtmMastCfg& FMastCfg;
    QString FComputerName;
};

// Shows the scan dialog with this computer's reader settings, and writes those that the user
// changed, also when the scan is cancelled. True when a scan was accepted: info then holds it;
// otherwise info is empty.
bool ScanDriverLicense(IMessageUI& ui, TdtmMastCfg& mastCfg, TQvDriverLicenseInfo& info,
                       QWidget* parent = nullptr);
