#include "licence/ui/fmDriverLicenseScanCfg.h"

#include "data/ui/QvDBCommonUI.h"
#include "licence/ui/ComPorts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>

TfrmDriverLicenseScanCfg::TfrmDriverLicenseScanCfg(QWidget* parent)
    : TMbkThemeForm(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                                Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      FckComEnabled(new QCheckBox(QStringLiteral("COM &Enabled"), this)),
      FlblComPort(new QLabel(QStringLiteral("COM &Port"), this)),
      FcbComPort(new QComboBox(this)) {
    setObjectName(QStringLiteral("frmDriverLicenseScanCfg"));
    setWindowTitle(QStringLiteral("Driver License Scanning Configuration"));
    FckComEnabled->setObjectName(QStringLiteral("ckComEnabled"));
    FlblComPort->setObjectName(QStringLiteral("lblComPort"));
    FlblComPort->setBuddy(FcbComPort);
    FcbComPort->setObjectName(QStringLiteral("cbComPort"));
    for (const int port : AvailableComPorts())
        FcbComPort->addItem(QStringLiteral("COM%1").arg(port), port);
    FcbComPort->setCurrentIndex(FcbComPort->count() > 0 ? 0 : -1);
    // Wide enough for "COM32" whatever is listed now.
    FcbComPort->setMinimumContentsLength(6);
    FlblComPort->setEnabled(false);
    FcbComPort->setEnabled(false);
    connect(FckComEnabled, &QCheckBox::toggled, this, [this](bool checked) {
        FlblComPort->setEnabled(checked);
        FcbComPort->setEnabled(checked);
    });

    QDialogButtonBox* buttons = AcceptCancelButtons(this, QStringLiteral("OK"), QStringLiteral("btnOK"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QGridLayout(this);
    layout->addWidget(FckComEnabled, 0, 0, 1, 2);
    layout->addWidget(FlblComPort, 1, 0);
    layout->addWidget(FcbComPort, 1, 1);
    layout->addWidget(buttons, 2, 0, 1, 2);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

int TfrmDriverLicenseScanCfg::ComPort() const {
    return FcbComPort->currentIndex() < 0 ? 0 : FcbComPort->currentData().toInt();
}

void TfrmDriverLicenseScanCfg::SetComPort(int value) {
    const int index = FcbComPort->findData(value);
    if (index >= 0)
        FcbComPort->setCurrentIndex(index);
}

bool TfrmDriverLicenseScanCfg::ComEnabled() const {
    return FckComEnabled->isChecked();
}

void TfrmDriverLicenseScanCfg::SetComEnabled(bool value) {
    FckComEnabled->setChecked(value);
}
