#pragma once
// The driver-licence scan dialog. A keyboard-wedge reader types the magnetic stripe or the
// PDF417 barcode into the scan input, or a reader on a serial port sends it. Half a second
// after input begins the dialog checks whether the scan is complete (it waits for more while
// it is not) and then shows the parsed fields; "Accept Scan" copies them into the caller's
// TQvDriverLicenseInfo. Data of neither format, and a scan the parser refuses, are reported in
// the dialog, which stays open for the next scan.

#include "licence/utDriverLicenseInfo.h"

#include "data/ui/MbkThemeForm.h"

#include <QDate>
#include <QDialog>

#include <memory>

class IMessageUI;
class QLabel;
class QLineEdit;
class QPushButton;
class QSerialPort;
class QTimer;
class TOperatorData;

class TfrmDriverLicenseScan : public TMbkThemeForm<QDialog> {
    Q_OBJECT

public:
    // The dialog fills driverLicenseInfo, which must outlive it.
    TfrmDriverLicenseScan(IMessageUI& ui, TQvDriverLicenseInfo& driverLicenseInfo, QWidget* parent = nullptr);
    ~TfrmDriverLicenseScan() override;

    // The serial reader's port number, 0 for none. A port that is not available is not taken.
    int ComPort() const { return FComPort; }
    void SetComPort(int value);
    // Whether the reader's port is open. Opening and closing need an available port; a port
    // that cannot be opened, or goes away, is named in the dialog with the reason.
    bool ComEnabled() const;
    void SetComEnabled(bool value);
    TQvDriverLicenseInfo& DriverLicenseInfo() const { return FDriverLicenseInfo; }

    // Cancel Scan, Escape and closing the window empty the licence.
    void reject() override;
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    QLineEdit* NewDisplayField(const char* name);

    // Clears everything of the last scan and waits for the next one.
    void StartScan();
    void ClearScan();
    // Drops keys still queued for the dialog and data still waiting at the port: the rest of
    // an earlier scan.
    void DiscardWaitingInput();
    // A key pressed in the scan input; true when it was taken as scan data.
    bool ScanInputKeyPress(const QKeyEvent& event);
    void StartCompletionTimer();
    void ApdComPortTrigger();
    void ComPortFailed();
    void tmrScanCompleteTimer();
    void ParseAndShow();
    void ShowParsedData();
    void AcceptScan();
    void Configure();
    void OpenComPort();
    void ShowComStatus(const QString& text);

    IMessageUI& FUi;
    TQvDriverLicenseInfo& FDriverLicenseInfo;
    std::unique_ptr<TOperatorData> FDLData;
    QDate FDOB;
    int FComPort = 0;
    QSerialPort* FApdComPort;
    QTimer* FtmrScanComplete;

    QLabel* FlblScanMessage;
    QList<QLineEdit*> FDisplayFields;
    QLineEdit* FebDLNO;
    QLineEdit* FebDLCLASS;
    QLineEdit* FebDLEXP;
    QLineEdit* FebFNAME;
    QLineEdit* FebMNAME;
    QLineEdit* FebLNAME;
    QLineEdit* FebDOB;
    QLineEdit* FebSEX;
    QLineEdit* FebHGT;
    QLineEdit* FebWGT;
    QLineEdit* FebEYE;
    QLineEdit* FebHAIR;
    QLineEdit* FebADDRESS;
    QLineEdit* FebCITY;
    QLineEdit* FebSTATE;
    QLineEdit* FebZIP;
    QLineEdit* FedScanInput;
    QLabel* FlblComStatus;
    QPushButton* FbtnConfigure;
    QPushButton* FbtnAcceptScan;
    QPushButton* FbtnScanAgain;
    QPushButton* FbtnCancelScan;
};
