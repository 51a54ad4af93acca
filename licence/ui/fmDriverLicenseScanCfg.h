#pragma once
// The port configuration of the driver-licence scan: whether a serial reader is used, and on
// which of the available COM ports.

#include "data/ui/MbkThemeForm.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;

class TfrmDriverLicenseScanCfg : public TMbkThemeForm<QDialog> {
    Q_OBJECT

public:
    // Lists the ports available now.
    explicit TfrmDriverLicenseScanCfg(QWidget* parent = nullptr);

    // The number of the chosen port; 0 when the list is empty. Setting it chooses that port
    // when it is listed.
    int ComPort() const;
    void SetComPort(int value);
    bool ComEnabled() const;
    void SetComEnabled(bool value);

private:
    QCheckBox* FckComEnabled;
    QLabel* FlblComPort;
    QComboBox* FcbComPort;
};
