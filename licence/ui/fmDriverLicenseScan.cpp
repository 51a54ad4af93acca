#include "licence/ui/fmDriverLicenseScan.h"

#include "data/LoginUI.h"
#include "data/QvDBCommon.h"
#include "data/QvErrors.h"
#include "data/ui/QvDBCommonUI.h"
#include "licence/ui/ComPorts.h"
#include "licence/ui/fmDriverLicenseScanCfg.h"
#include "licence/utDriversLicenseParsing.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSerialPort>
#include <QTimer>
#include <QVBoxLayout>

#include <limits>

namespace {

const QString PromptText = QStringLiteral("Scan the driver license when you are ready.");
const QString ReadyText = QStringLiteral("Now you can accept, rescan, or cancel.");
const QString NotCompliantText =
    QStringLiteral("Sorry, this state driver license format is not AAMVA compliant.");
const QString KeyboardOnly = QStringLiteral(" Keyboard input only.");

constexpr int CompletionIntervalMs = 500;
// The pause after a scan is shown, before "Accept Scan" takes the focus.
constexpr int SettleTicks = 8;
constexpr int WideFieldWidth = 220;
constexpr int NarrowFieldWidth = 110;

// The characters that a barcode's data holds besides text: its data element separator (LF),
// record separator (RS) and segment terminator (CR). A keyboard-wedge reader types them as
// control keys (Ctrl+J, Ctrl+^, Ctrl+M).
bool IsBarcodeControl(QChar c) {
    return c == u'\n' || c == u'\x1e' || c == u'\r';
}

// Drops every input event meant for the window while it lives.
class TInputDiscarder : public QObject {
public:
    explicit TInputDiscarder(QWidget& window) : FWindow(window) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!event->isInputEvent() || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        return widget == &FWindow || FWindow.isAncestorOf(widget);
    }

private:
    QWidget& FWindow;
};

// The workstation's date separator, from its short date format; "/" where that format
// names the month ("d MMM yyyy" of the C locale).
QChar DateSeparator() {
    const QString format = QLocale::system().dateFormat(QLocale::ShortFormat);
    if (!format.contains(QStringLiteral("MMM"))) {
        for (const QChar c : format) {
            if (!c.isLetter() && !c.isSpace())
                return c;
        }
    }
    return u'/';
}

QString DateOfBirthText(const QDate& date) {
    const QString separator(DateSeparator());
    return date.isValid() ? date.toString(QStringLiteral("MM") + separator + QStringLiteral("dd") +
                                          separator + QStringLiteral("yyyy"))
                          : QString();
}

// MMCCYY and MMDDCCYY with slashes; anything else as it is.
QString ExpirationText(const QString& text) {
    switch (text.size()) {
        case 6:
            return text.left(2) + u'/' + text.right(4);
        case 8:
            return text.left(2) + u'/' + text.mid(2, 2) + u'/' + text.right(4);
        default:
            return text;
    }
}

QPushButton* NewButton(const char* name, const QString& caption, const QString& hint, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(hint);
    return button;
}

}  // namespace

TfrmDriverLicenseScan::TfrmDriverLicenseScan(IMessageUI& ui, TQvDriverLicenseInfo& driverLicenseInfo,
                                             QWidget* parent)
    : TMbkThemeForm(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                                Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      FUi(ui),
      FDriverLicenseInfo(driverLicenseInfo),
      FDLData(std::make_unique<TOperatorData>()),
      FApdComPort(new QSerialPort(this)),
      FtmrScanComplete(new QTimer(this)) {
    setObjectName(QStringLiteral("frmDriverLicenseScan"));
    setWindowTitle(QStringLiteral("Scan Driver License"));
    BuildControls();

    FtmrScanComplete->setObjectName(QStringLiteral("tmrScanComplete"));
    FtmrScanComplete->setInterval(CompletionIntervalMs);
    FtmrScanComplete->setTimerType(Qt::PreciseTimer);
    connect(FtmrScanComplete, &QTimer::timeout, this,
            [this] { RunGuarded(FUi, [this] { tmrScanCompleteTimer(); }); });
    connect(FApdComPort, &QSerialPort::readyRead, this, &TfrmDriverLicenseScan::ApdComPortTrigger);
    connect(FApdComPort, &QSerialPort::errorOccurred, this, &TfrmDriverLicenseScan::ComPortFailed);
}

TfrmDriverLicenseScan::~TfrmDriverLicenseScan() = default;

QLineEdit* TfrmDriverLicenseScan::NewDisplayField(const char* name) {
    auto* field = new QLineEdit(this);
    field->setObjectName(QLatin1String(name));
    field->setReadOnly(true);
    // Shown for reading and copying; Tab passes over them.
    field->setFocusPolicy(Qt::ClickFocus);
    FDisplayFields.append(field);
    return field;
}

void TfrmDriverLicenseScan::BuildControls() {
    FlblScanMessage = new QLabel(this);
    FlblScanMessage->setObjectName(QStringLiteral("lblScanMessage"));
    QFont bold = FlblScanMessage->font();
    bold.setBold(true);
    FlblScanMessage->setFont(bold);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("pnlDisplay"));
    panel->setFrameShape(QFrame::StyledPanel);
    auto* fields = new QGridLayout(panel);
    fields->setColumnMinimumWidth(1, WideFieldWidth);
    fields->setColumnMinimumWidth(3, NarrowFieldWidth);
    fields->setHorizontalSpacing(8);
    const auto add = [&](int row, int column, const char* caption, const char* name) {
        QLineEdit* field = NewDisplayField(name);
        fields->addWidget(new QLabel(QLatin1String(caption), panel), row, column * 2);
        fields->addWidget(field, row, column * 2 + 1);
        return field;
    };
    FebDLNO = add(0, 0, "Driver License Number:", "ebDLNO");
    FebDLCLASS = add(0, 1, "DL Class:", "ebDLCLASS");
    FebFNAME = add(1, 0, "First Name:", "ebFNAME");
    FebDLEXP = add(1, 1, "DL Expiration Date:", "ebDLEXP");
    FebMNAME = add(2, 0, "Middle Name:", "ebMNAME");
    FebDOB = add(2, 1, "DOB:", "ebDOB");
    FebLNAME = add(3, 0, "Last Name:", "ebLNAME");
    FebSEX = add(3, 1, "Sex:", "ebSEX");
    FebADDRESS = add(4, 0, "Address:", "ebADDRESS");
    FebHGT = add(4, 1, "Height:", "ebHGT");
    FebCITY = add(5, 0, "City:", "ebCITY");
    FebWGT = add(5, 1, "Weight:", "ebWGT");
    FebSTATE = add(6, 0, "State:", "ebSTATE");
    FebEYE = add(6, 1, "Eye Color:", "ebEYE");
    FebZIP = add(7, 0, "Zip:", "ebZIP");
    FebHAIR = add(7, 1, "Hair Color:", "ebHAIR");

    FedScanInput = new QLineEdit(this);
    FedScanInput->setObjectName(QStringLiteral("edScanInput"));
    FedScanInput->setMaxLength(std::numeric_limits<int>::max());
    FedScanInput->installEventFilter(this);

    FlblComStatus = new QLabel(this);
    FlblComStatus->setObjectName(QStringLiteral("lblComStatus"));
    FlblComStatus->setWordWrap(true);
    FlblComStatus->hide();

    FbtnConfigure = NewButton("btnConfigure", QStringLiteral("Con&figure"), {}, this);
    FbtnAcceptScan = NewButton("btnAcceptScan", QStringLiteral("&Accept Scan"),
                               QStringLiteral("Use the driver license info shown and exit"), this);
    FbtnAcceptScan->setEnabled(false);
    FbtnScanAgain = NewButton("btnScanAgain", QStringLiteral("&Scan Again"),
                              QStringLiteral("Try the driver license scan again"), this);
    FbtnCancelScan =
        NewButton("btnCancelScan", QStringLiteral("&Cancel Scan"),
                  QStringLiteral("Cancel the driver license scan and don't use the info shown"), this);
    connect(FbtnConfigure, &QPushButton::clicked, this, [this] { RunGuarded(FUi, [this] { Configure(); }); });
    connect(FbtnAcceptScan, &QPushButton::clicked, this, &TfrmDriverLicenseScan::AcceptScan);
    connect(FbtnScanAgain, &QPushButton::clicked, this, &TfrmDriverLicenseScan::StartScan);
    connect(FbtnCancelScan, &QPushButton::clicked, this, &TfrmDriverLicenseScan::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(FbtnConfigure);
    buttons->addStretch();
    buttons->addWidget(FbtnAcceptScan);
    buttons->addWidget(FbtnScanAgain);
    buttons->addWidget(FbtnCancelScan);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FlblScanMessage);
    layout->addWidget(panel);
    layout->addWidget(FedScanInput);
    layout->addWidget(FlblComStatus);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->activate();
}

// ---- the serial reader ----

void TfrmDriverLicenseScan::SetComPort(int value) {
    if (value == FComPort || !IsComPortAvailable(value))
        return;
    const bool wasOpen = FApdComPort->isOpen();
    FApdComPort->close();
    FComPort = value;
    if (wasOpen)
        OpenComPort();
}

bool TfrmDriverLicenseScan::ComEnabled() const {
    return FApdComPort->isOpen();
}

void TfrmDriverLicenseScan::SetComEnabled(bool value) {
    if (value == ComEnabled() || !IsComPortAvailable(FComPort))
        return;
    if (value) {
        OpenComPort();
    } else {
        FApdComPort->close();
        ShowComStatus({});
    }
}

void TfrmDriverLicenseScan::OpenComPort() {
    const QString port = ComPortCaption(FComPort);
    FApdComPort->setPortName(ComPortDevice(FComPort));
    FApdComPort->setBaudRate(QSerialPort::Baud9600);
    if (FApdComPort->open(QIODevice::ReadOnly)) {
        ShowComStatus(QStringLiteral("Reading the licence reader on %1.").arg(port));
        return;
    }
    switch (FApdComPort->error()) {
        case QSerialPort::PermissionError:
            ShowComStatus(QStringLiteral("%1 is in use by another program.").arg(port) + KeyboardOnly);
            break;
        case QSerialPort::DeviceNotFoundError:
            ShowComStatus(QStringLiteral("%1 is not connected.").arg(port) + KeyboardOnly);
            break;
        default:
            ShowComStatus(
                QStringLiteral("%1 could not be opened: %2.").arg(port, FApdComPort->errorString()) +
                KeyboardOnly);
            break;
    }
}

void TfrmDriverLicenseScan::ComPortFailed() {
    // A failed open is reported where it happens; a port that keeps failing while open (its
    // device is gone) would report the same error again and again.
    const QSerialPort::SerialPortError error = FApdComPort->error();
    if (!FApdComPort->isOpen() || error == QSerialPort::NoError || error == QSerialPort::TimeoutError)
        return;
    FApdComPort->close();
    ShowComStatus(QStringLiteral("%1 was disconnected.").arg(ComPortCaption(FComPort)) + KeyboardOnly);
}

void TfrmDriverLicenseScan::ShowComStatus(const QString& text) {
    FlblComStatus->setText(text);
    FlblComStatus->setVisible(!text.isEmpty());
}

void TfrmDriverLicenseScan::ApdComPortTrigger() {
    FedScanInput->setText(FedScanInput->text() + QString::fromLatin1(FApdComPort->readAll()));
    StartCompletionTimer();
}

// ---- scanning ----

void TfrmDriverLicenseScan::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    StartScan();
}

void TfrmDriverLicenseScan::StartScan() {
    FtmrScanComplete->stop();
    ClearScan();
    DiscardWaitingInput();
    FlblScanMessage->setText(PromptText);
    FbtnAcceptScan->setEnabled(false);
    FedScanInput->setFocus();
}

void TfrmDriverLicenseScan::ClearScan() {
    for (QLineEdit* field : FDisplayFields)
        field->clear();
    FDOB = {};
    FedScanInput->clear();
    FDLData->Reset();
}

void TfrmDriverLicenseScan::DiscardWaitingInput() {
    {
        const TInputDiscarder discarder(*this);
        QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
    }
    if (FApdComPort->isOpen()) {
        FApdComPort->clear(QSerialPort::Input);
        FApdComPort->readAll();
    }
}

bool TfrmDriverLicenseScan::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FedScanInput && event->type() == QEvent::KeyPress)
        return ScanInputKeyPress(*static_cast<QKeyEvent*>(event));
    return QDialog::eventFilter(watched, event);
}

bool TfrmDriverLicenseScan::ScanInputKeyPress(const QKeyEvent& event) {
    StartCompletionTimer();
    // Enter never ends the dialog from here. In a barcode it is the reader's segment
    // terminator; after a magnetic track it is no data (the tracks end in their sentinels).
    if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) {
        if (FedScanInput->text().startsWith(u'@'))
            FedScanInput->insert(QStringLiteral("\r"));
        return true;
    }
    const QString text = event.text();
    if (text.size() == 1 && IsBarcodeControl(text.front())) {
        FedScanInput->insert(text);
        return true;
    }
    return false;
}

void TfrmDriverLicenseScan::StartCompletionTimer() {
    // Further input does not postpone the check: the timer runs from the first key.
    if (!FtmrScanComplete->isActive())
        FtmrScanComplete->start();
}

void TfrmDriverLicenseScan::tmrScanCompleteTimer() {
    FtmrScanComplete->stop();
    const QString input = FedScanInput->text();
    if (!input.isEmpty() && !FDLData->bAllDataRead) {
        if (!FDLData->SetFormatOf(input)) {
            FUi.ShowMessage(TMessageKind::Information, NotCompliantText);
            FedScanInput->clear();
            return;
        }
        if (!FDLData->IsAllDataRead(input))
            return;
        FDLData->bAllDataRead = true;
        FDLData->sRawData = input;
    }
    if (FDLData->bAllDataRead)
        ParseAndShow();
}

void TfrmDriverLicenseScan::ParseAndShow() {
    try {
        FDLData->ParseData();
        ShowParsedData();
    } catch (const std::exception& error) {
        // The parser refused this card: the dialog is ready for another scan.
        StartScan();
        FUi.ShowMessage(TMessageKind::Error, ErrorMessage(error));
        return;
    }
    DelayTicks(SettleTicks);
    FlblScanMessage->setText(ReadyText);
    FbtnAcceptScan->setEnabled(true);
    FbtnAcceptScan->setFocus();
}

void TfrmDriverLicenseScan::ShowParsedData() {
    const TOperatorData& parsed = *FDLData;
    FDOB = parsed.DOB();
    const std::pair<QLineEdit*, QString> shown[] = {
        {FebDLNO, parsed.sNumber},
        {FebFNAME, parsed.sFName},
        {FebMNAME, parsed.sMName},
        {FebLNAME, parsed.sLName},
        {FebSEX, parsed.sSex},
        {FebADDRESS, parsed.sAddress},
        {FebCITY, parsed.sCity},
        {FebSTATE, parsed.sState},
        {FebZIP, parsed.sZip},
        {FebDLCLASS, parsed.sClass},
        {FebWGT, parsed.sWgt},
        {FebEYE, parsed.sEyeClr},
        {FebHAIR, parsed.sHairClr},
        {FebDOB, DateOfBirthText(FDOB)},
        {FebDLEXP, ExpirationText(parsed.sExpirationDate)},
        {FebHGT, FormatHeight(parsed.sHgt)},
    };
    for (const auto& [field, text] : shown)
        field->setText(text.toUpper());
}

// ---- the buttons ----

void TfrmDriverLicenseScan::AcceptScan() {
    TQvDriverLicenseInfo& info = FDriverLicenseInfo;
    info.DLNo = FebDLNO->text();
    info.FirstName = FebFNAME->text();
    info.MiddleName = FebMNAME->text();
    info.LastName = FebLNAME->text();
    info.DOB = FDOB;
    info.Sex = FebSEX->text();
    info.Address = FebADDRESS->text();
    info.City = FebCITY->text();
    info.State = FebSTATE->text();
    info.Zip = FebZIP->text();
    info.DLClass = FebDLCLASS->text();
    info.DLExp = FebDLEXP->text();
    info.Height = FebHGT->text();
    info.Weight = FebWGT->text().trimmed().toInt();  // 0 when it is not a number
    info.EyeColor = FebEYE->text();
    info.HairColor = FebHAIR->text();
    accept();
}

void TfrmDriverLicenseScan::reject() {
    FDriverLicenseInfo.Clear();
    QDialog::reject();
}

void TfrmDriverLicenseScan::done(int result) {
    FtmrScanComplete->stop();
    // The rest of a scan must not type itself into the window behind.
    DiscardWaitingInput();
    QDialog::done(result);
}

void TfrmDriverLicenseScan::Configure() {
    TfrmDriverLicenseScanCfg configuration(this);
    configuration.SetComPort(ComPort());
    configuration.SetComEnabled(ComEnabled());
    if (configuration.exec() == QDialog::Accepted) {
        SetComPort(configuration.ComPort());
        SetComEnabled(configuration.ComEnabled());
    }
    FedScanInput->setFocus();
}
