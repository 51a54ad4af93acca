// The driver-licence scan dialog on the offscreen platform, fed by key clicks as a
// keyboard-wedge reader types, and by a serial reader on a socat pseudo-terminal pair.

#include "licence/ui/ComPorts.h"
#include "licence/ui/fmDriverLicenseScan.h"
#include "licence/ui/fmDriverLicenseScanCfg.h"
#include "licence/utDriversLicenseParsing.h"
#include "tests/data/ScriptedLoginUI.h"
#include "tests/licence_ui/SerialPair.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/Widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSerialPort>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>

namespace {

// The three tracks of a magnetic stripe: state, city, name (last$first$middle) and address;
// issuer, number, expiration YYMM and birth date; postal code, class, restrictions,
// endorsements, sex, height, weight, hair and eyes.
const QString Track1 = QStringLiteral("%GAATLANTA^DOE$JOHN$MICHAEL^1 MAIN ST^?");
const QString Track2 = QStringLiteral(";636010123456789=150819700704=?");
QString Track3(const QString& weight = QStringLiteral("180")) {
    return QStringLiteral("%0130301-1234 C RESTRICTNSENDR1510") + weight + QStringLiteral("BROBLU?");
}
const QString Stripe = Track1 + Track2 + Track3();

// A version-3 barcode: "@", LF, RS, CR, "ANSI ", issuer, version 03, jurisdiction version,
// one entry, its designator (type DL, offset 31, length 153) and the subfile.
const QString Barcode = QStringLiteral(
    "@\n\x1e\rANSI 636000030001DL00310153DLDAQD1234567\nDCSDOE\nDCTJOHN MICHAEL\nDBB19700704\n"
    "DBA20300704\nDBC1\nDAU070 IN\nDCE4\nDAYBLU\nDAZBRO\nDAG1 MAIN ST\nDAIATLANTA\nDAJGA\nDAK30301\nDCAC\n"
    "DCF0123456789\r");

// A Florida stripe whose number does not begin with the two digits of its letter.
const QString FloridaStripe =
    QStringLiteral("%FLMIAMI^DOE$JOHN$^1 MAIN ST^?;636010AB3456789=150819700704=?") + Track3();

const QString PromptText = QStringLiteral("Scan the driver license when you are ready.");
const QString ReadyText = QStringLiteral("Now you can accept, rescan, or cancel.");

constexpr int CompletionWaitMs = 3000;

// What the parser says about a complete magnetic scan that it refuses.
QString ParserError(const QString& stripe) {
    TOperatorData parser;
    parser.SetAAMVA_Format(true);
    parser.sRawData = stripe;
    parser.bAllDataRead = true;
    try {
        parser.ParseData();
    } catch (const EConvertError& error) {
        return error.Message();
    }
    return QStringLiteral("(no error)");
}

// Types text as a keyboard-wedge reader does: the barcode's control characters as control keys.
void TypeScan(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        switch (c.unicode()) {
            case u'\n':
                QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_J, QStringLiteral("\n"),
                                    Qt::ControlModifier);
                break;
            case u'\x1e':
                QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_AsciiCircum, QStringLiteral("\x1e"),
                                    Qt::ControlModifier);
                break;
            case u'\r':
                QTest::keyClick(widget, Qt::Key_Return);
                break;
            default:
                QTest::keyClick(widget, c.toLatin1());
        }
    }
}

class DriverLicenseScanTest : public testing::Test {
protected:
    void SetUp() override {
        FDialog = std::make_unique<TfrmDriverLicenseScan>(FUi, FInfo);
        ShowActive(*FDialog);
    }

    QLineEdit* Input() const { return Child<QLineEdit>(*FDialog, "edScanInput"); }
    QString Shown(const char* field) const { return Child<QLineEdit>(*FDialog, field)->text(); }
    QString Message() const { return Child<QLabel>(*FDialog, "lblScanMessage")->text(); }
    QString ComStatus() const { return Child<QLabel>(*FDialog, "lblComStatus")->text(); }
    QPushButton* Button(const char* name) const { return Child<QPushButton>(*FDialog, name); }
    QTimer* CompletionTimer() const { return Child<QTimer>(*FDialog, "tmrScanComplete"); }

    // Lets the completion timer fire, as often as input keeps it running.
    void WaitForCompletionCheck() const {
        ASSERT_TRUE(QTest::qWaitFor([this] { return !CompletionTimer()->isActive(); }, CompletionWaitMs));
    }
    void Scan(const QString& text) const {
        TypeScan(Input(), text);
        WaitForCompletionCheck();
    }

    TScriptedLoginUI FUi;
    TQvDriverLicenseInfo FInfo;
    std::unique_ptr<TfrmDriverLicenseScan> FDialog;
};

TEST_F(DriverLicenseScanTest, AScanOfEitherFormatIsShownAndAcceptedIntoTheLicence) {
    const struct {
        const char* Name;
        QString Text;
        std::map<const char*, QString> Shown;
        int Weight;
    } cases[] = {
        {"stripe",
         Stripe,
         {{"ebDLNO", "123456789"},
          {"ebFNAME", "JOHN"},
          {"ebMNAME", "MICHAEL"},
          {"ebLNAME", "DOE"},
          {"ebADDRESS", "1 MAIN ST"},
          {"ebCITY", "ATLANTA"},
          {"ebSTATE", "GA"},
          {"ebZIP", "30301"},
          {"ebSEX", "M"},
          {"ebHGT", "5'10\""},
          {"ebWGT", "180"},
          {"ebEYE", "BLU"},
          {"ebHAIR", "BRO"},
          {"ebDLEXP", "08/2015"}},
         180},
        {"barcode",
         Barcode,
         {{"ebDLNO", "D1234567"},
          {"ebFNAME", "JOHN"},
          {"ebMNAME", "MICHAEL"},
          {"ebLNAME", "DOE"},
          {"ebCITY", "ATLANTA"},
          {"ebSTATE", "GA"},
          {"ebDLCLASS", "C"},
          {"ebSEX", "M"},
          {"ebHGT", "5'10\""},
          {"ebWGT", "176"},
          {"ebDLEXP", "07/04/2030"}},
         176},
        {"stripe with a weight that is no number", Track1 + Track2 + Track3("N/A"), {{"ebWGT", "N/A"}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        FInfo.Clear();
        FDialog = std::make_unique<TfrmDriverLicenseScan>(FUi, FInfo);
        ShowActive(*FDialog);
        EXPECT_EQ(Message(), PromptText);
        EXPECT_FALSE(Button("btnAcceptScan")->isEnabled());
        EXPECT_EQ(FDialog->focusWidget(), Input());

        Scan(c.Text);
        EXPECT_EQ(Message(), ReadyText);
        for (const auto& [field, text] : c.Shown)
            EXPECT_EQ(Shown(field), text) << field;
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^07\\D04\\D1970$")).match(Shown("ebDOB")).hasMatch())
            << Shown("ebDOB").toStdString();
        ASSERT_TRUE(Button("btnAcceptScan")->isEnabled());
        EXPECT_EQ(FDialog->focusWidget(), Button("btnAcceptScan"));

        QTest::mouseClick(Button("btnAcceptScan"), Qt::LeftButton);
        EXPECT_EQ(FDialog->result(), QDialog::Accepted);
        EXPECT_FALSE(FDialog->isVisible());
        EXPECT_EQ(FInfo.DLNo, Shown("ebDLNO"));
        EXPECT_EQ(FInfo.LastName, QStringLiteral("DOE"));
        EXPECT_EQ(FInfo.FirstName, QStringLiteral("JOHN"));
        EXPECT_EQ(FInfo.MiddleName, QStringLiteral("MICHAEL"));
        EXPECT_EQ(FInfo.State, QStringLiteral("GA"));
        EXPECT_EQ(FInfo.DOB, QDate(1970, 7, 4));
        EXPECT_EQ(FInfo.DLExp, Shown("ebDLEXP"));
        EXPECT_EQ(FInfo.Height, QStringLiteral("5'10\""));
        EXPECT_EQ(FInfo.Weight, c.Weight);
        EXPECT_EQ(FInfo.HairColor, QStringLiteral("BRO"));
    }
    EXPECT_TRUE(FUi.Messages.isEmpty()) << FUi.Messages.join(u'\n').toStdString();
}

TEST_F(DriverLicenseScanTest, AnIncompleteScanWaitsForTheRest) {
    const struct {
        const char* Name;
        QString First, Rest;
    } cases[] = {
        {"stripe with two of its three tracks", Track1 + Track2, Track3()},
        {"barcode short of its subfile's length", Barcode.left(120), Barcode.mid(120)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QTest::mouseClick(Button("btnScanAgain"), Qt::LeftButton);
        Scan(c.First);
        EXPECT_EQ(Message(), PromptText);
        EXPECT_EQ(Shown("ebLNAME"), QString());
        EXPECT_FALSE(Button("btnAcceptScan")->isEnabled());
        EXPECT_EQ(Input()->text(), c.First) << "nothing of the scan is lost while it waits";

        Scan(c.Rest);
        EXPECT_EQ(Message(), ReadyText);
        EXPECT_EQ(Shown("ebLNAME"), QStringLiteral("DOE"));
    }
}

TEST_F(DriverLicenseScanTest, FurtherInputDoesNotPostponeTheCompletionCheck) {
    TypeScan(Input(), Track1);
    const int left = CompletionTimer()->remainingTime();
    QTest::qWait(50);
    TypeScan(Input(), Track2);
    ASSERT_TRUE(CompletionTimer()->isActive());
    EXPECT_LT(CompletionTimer()->remainingTime(), left);
}

TEST_F(DriverLicenseScanTest, FurtherKeysAfterACompleteScanShowTheSameScanAgain) {
    Scan(Stripe);
    Child<QLineEdit>(*FDialog, "ebLNAME")->clear();
    Input()->setFocus();
    Scan(QStringLiteral("X"));
    EXPECT_EQ(Shown("ebLNAME"), QStringLiteral("DOE"));
    EXPECT_EQ(Shown("ebDLNO"), QStringLiteral("123456789"));
}

TEST_F(DriverLicenseScanTest, EnterKeepsTheDialogOpenAndIsNoPartOfAStripe) {
    TypeScan(Input(), Track1);
    QTest::keyClick(Input(), Qt::Key_Return);
    QTest::keyClick(Input(), Qt::Key_Enter);
    EXPECT_TRUE(FDialog->isVisible());
    Scan(Track2 + Track3());
    EXPECT_EQ(Shown("ebDLNO"), QStringLiteral("123456789"));
}

TEST_F(DriverLicenseScanTest, ScansTheDialogCannotUseAreReportedAndTheNextScanWorks) {
    const struct {
        const char* Name;
        QString Text;
        QString Message;
    } cases[] = {
        {"neither format", QStringLiteral("HELLO"),
         QStringLiteral("Information: Sorry, this state driver license format is not AAMVA compliant.")},
        {"a number the state's rule cannot read", FloridaStripe,
         QStringLiteral("Error: ") + ParserError(FloridaStripe)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        FUi.Messages.clear();
        Scan(c.Text);
        EXPECT_EQ(FUi.Messages, QStringList{c.Message});
        EXPECT_TRUE(FUi.Errors.isEmpty()) << "no crash report";
        EXPECT_TRUE(FDialog->isVisible());
        EXPECT_EQ(Input()->text(), QString());
        EXPECT_EQ(Shown("ebLNAME"), QString());
        EXPECT_FALSE(Button("btnAcceptScan")->isEnabled());

        Input()->setFocus();
        Scan(Stripe);
        EXPECT_EQ(Shown("ebLNAME"), QStringLiteral("DOE"));
        QTest::mouseClick(Button("btnScanAgain"), Qt::LeftButton);
    }
}

TEST_F(DriverLicenseScanTest, ScanAgainDropsTheLastScanAndKeysStillQueued) {
    Scan(Stripe);
    // The rest of an earlier scan, not yet delivered.
    for (const char c : {'%', 'X', 'Y'})
        QCoreApplication::postEvent(
            Input(), new QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QString(QChar(c))));
    QTest::mouseClick(Button("btnScanAgain"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(Input()->text(), QString());
    EXPECT_EQ(Shown("ebDLNO"), QString());
    EXPECT_EQ(Shown("ebDOB"), QString());
    EXPECT_EQ(Message(), PromptText);
    EXPECT_FALSE(Button("btnAcceptScan")->isEnabled());
    EXPECT_EQ(FDialog->focusWidget(), Input());
    EXPECT_FALSE(CompletionTimer()->isActive());
}

TEST_F(DriverLicenseScanTest, CancelLeavesTheLicenceEmpty) {
    for (const bool byEscape : {false, true}) {
        SCOPED_TRACE(byEscape ? "Escape" : "Cancel Scan");
        FDialog = std::make_unique<TfrmDriverLicenseScan>(FUi, FInfo);
        ShowActive(*FDialog);
        FInfo.DLNo = QStringLiteral("OLD");
        FInfo.DOB = QDate(1960, 1, 1);
        FInfo.Weight = 200;
        Scan(Stripe);
        if (byEscape)
            QTest::keyClick(FDialog.get(), Qt::Key_Escape);
        else
            QTest::mouseClick(Button("btnCancelScan"), Qt::LeftButton);
        EXPECT_EQ(FDialog->result(), QDialog::Rejected);
        EXPECT_FALSE(FDialog->isVisible());
        EXPECT_EQ(FInfo, TQvDriverLicenseInfo());
    }
}

// ---- the serial reader ----

TEST(ComPortsTest, NumbersMapToFixedDevicesUnlessTheEnvironmentSaysOtherwise) {
    qunsetenv(ComPortsVariable);
    const std::pair<int, const char*> table[] = {
        {1, "/dev/ttyS0"},
        {8, "/dev/ttyS7"},
        {9, "/dev/ttyUSB0"},
        {20, "/dev/ttyUSB11"},
        {21, "/dev/ttyACM0"},
        {32, "/dev/ttyACM11"},
        {0, ""},
        {33, ""},
    };
    for (const auto& [port, device] : table)
        EXPECT_EQ(ComPortDevice(port), QLatin1String(device)) << port;

    qputenv(ComPortsVariable, "3=/tmp/a, 5 = /tmp/b ,x=/tmp/c,40=/tmp/d,7");
    EXPECT_EQ(ComPortDevice(3), QStringLiteral("/tmp/a"));
    EXPECT_EQ(ComPortDevice(5), QStringLiteral("/tmp/b"));
    EXPECT_EQ(ComPortDevice(1), QString());
    EXPECT_EQ(ComPortDevice(7), QString());
    EXPECT_EQ(ComPortDevice(40), QString());
    EXPECT_EQ(ComPortCaption(3), QStringLiteral("COM3 (/tmp/a)"));
    EXPECT_EQ(ComPortState(5), TComPortState::Missing);
    qunsetenv(ComPortsVariable);
}

TEST_F(DriverLicenseScanTest, ASerialReaderSendsTheScanAt9600Baud) {
    TSerialPair pair(3);
    FDialog->SetComPort(3);
    FDialog->SetComEnabled(true);
    ASSERT_TRUE(FDialog->ComEnabled()) << ComStatus().toStdString();
    EXPECT_EQ(FDialog->findChild<QSerialPort*>()->baudRate(), 9600);
    EXPECT_EQ(ComStatus(), QStringLiteral("Reading the licence reader on COM3 (%1).").arg(pair.ProgramEnd()));

    pair.Send(Track1.toLatin1());
    ASSERT_TRUE(QTest::qWaitFor([this] { return CompletionTimer()->isActive(); }, CompletionWaitMs));
    pair.Send((Track2 + Track3()).toLatin1());
    ASSERT_TRUE(QTest::qWaitFor([this] { return Message() == ReadyText; }, CompletionWaitMs));
    EXPECT_EQ(Shown("ebDLNO"), QStringLiteral("123456789"));
    EXPECT_EQ(Shown("ebLNAME"), QStringLiteral("DOE"));

    FDialog->SetComEnabled(false);
    EXPECT_FALSE(FDialog->ComEnabled());
    EXPECT_FALSE(Child<QLabel>(*FDialog, "lblComStatus")->isVisible());
}

TEST_F(DriverLicenseScanTest, APortInUseOrGoneIsNamedAndKeyboardInputGoesOn) {
    TSerialPair pair(3);
    {
        QSerialPort otherProgram(pair.ProgramEnd());
        ASSERT_TRUE(otherProgram.open(QIODevice::ReadOnly));
        FDialog->SetComPort(3);
        EXPECT_EQ(FDialog->ComPort(), 3) << "a port in use is available";
        FDialog->SetComEnabled(true);
        EXPECT_FALSE(FDialog->ComEnabled());
        EXPECT_EQ(ComStatus(), QStringLiteral("COM3 (%1) is in use by another program. Keyboard input only.")
                                   .arg(pair.ProgramEnd()));
    }
    FDialog->SetComEnabled(true);
    ASSERT_TRUE(FDialog->ComEnabled());
    pair.Unplug();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !FDialog->ComEnabled(); }, CompletionWaitMs));
    EXPECT_EQ(ComStatus(),
              QStringLiteral("COM3 (%1) was disconnected. Keyboard input only.").arg(pair.ProgramEnd()));
    Scan(Stripe);
    EXPECT_EQ(Shown("ebLNAME"), QStringLiteral("DOE"));
}

TEST_F(DriverLicenseScanTest, APortThatIsNotAvailableIsNotTaken) {
    TSerialPair pair(3);
    FDialog->SetComPort(4);
    EXPECT_EQ(FDialog->ComPort(), 0);
    FDialog->SetComEnabled(true);
    EXPECT_FALSE(FDialog->ComEnabled());
    FDialog->SetComPort(3);
    FDialog->SetComEnabled(true);
    ASSERT_TRUE(FDialog->ComEnabled());
    FDialog->SetComPort(4);
    EXPECT_EQ(FDialog->ComPort(), 3);
    EXPECT_TRUE(FDialog->ComEnabled());
}

TEST(DriverLicenseScanCfgTest, ListsTheAvailablePortsAndEnablesThemWithTheSwitch) {
    TSerialPair pair(3);
    qputenv(ComPortsVariable, QStringLiteral("3=%1,4=%1-gone").arg(pair.ProgramEnd()).toLocal8Bit());
    TfrmDriverLicenseScanCfg dialog;
    auto* list = Child<QComboBox>(dialog, "cbComPort");
    auto* enabled = Child<QCheckBox>(dialog, "ckComEnabled");
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->itemText(0), QStringLiteral("COM3"));
    EXPECT_EQ(dialog.ComPort(), 3);
    EXPECT_FALSE(list->isEnabled());
    EXPECT_FALSE(Child<QLabel>(dialog, "lblComPort")->isEnabled());
    QTest::mouseClick(enabled, Qt::LeftButton);
    EXPECT_TRUE(dialog.ComEnabled());
    EXPECT_TRUE(list->isEnabled());
    dialog.SetComPort(4);
    EXPECT_EQ(dialog.ComPort(), 3);

    qputenv(ComPortsVariable, "");
    TfrmDriverLicenseScanCfg empty;
    EXPECT_EQ(Child<QComboBox>(empty, "cbComPort")->count(), 0);
    EXPECT_EQ(empty.ComPort(), 0);
}

TEST_F(DriverLicenseScanTest, ConfigureOpensTheChosenPort) {
    TSerialPair pair(3);
    const auto answer = WhenModal([](QWidget& modal) {
        auto* configuration = qobject_cast<TfrmDriverLicenseScanCfg*>(&modal);
        ASSERT_TRUE(configuration);
        EXPECT_FALSE(configuration->ComEnabled());
        ASSERT_TRUE(WaitForActive(modal));
        QTest::keyClick(&modal, Qt::Key_E, Qt::AltModifier);
        // A mnemonic clicks its button a moment later, as the eye can follow.
        ASSERT_TRUE(QTest::qWaitFor([configuration] { return configuration->ComEnabled(); }));
        QTest::keyClick(&modal, Qt::Key_Return);
    });
    QTest::mouseClick(Button("btnConfigure"), Qt::LeftButton);
    EXPECT_EQ(FDialog->ComPort(), 3);
    EXPECT_TRUE(FDialog->ComEnabled());
    EXPECT_EQ(FDialog->focusWidget(), Input());
}

}  // namespace
