// The report dialog on the offscreen platform, and where the desktop's dialogs send an
// error that the data modules caught.

#include "app/ShellUI.h"
#include "app/fmErrorReport.h"
#include "data/QvErrors.h"
#include "tests/support/QtPrinters.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TErrorReport SavedReport() {
    TErrorReport report;
    report.Error.Message = QStringLiteral("out of paper");
    report.FileName = QStringLiteral("/site/log/zudaruvu_2024-05-02_10-15-00.log");
    report.ScreenshotFileName = QStringLiteral("/site/log/zudaruvu_2024-05-02_10-15-00.png");
    report.Text = QStringLiteral("Error report\n");
    return report;
}

template <typename TWidget>
TWidget* Child(const QWidget& parent, const char* name) {
    return parent.findChild<TWidget*>(QLatin1String(name));
}

TEST(ErrorReportDialogTest, OffersSendingOnlyWhenAWayIsSetUp) {
    TfrmErrorReport onlySaved(SavedReport(), {false, false});
    onlySaved.show();
    EXPECT_FALSE(Child<QCheckBox>(onlySaved, "ckSendReport")->isVisible());
    EXPECT_FALSE(Child<QCheckBox>(onlySaved, "ckAttachScreenshot")->isVisible());
    EXPECT_EQ(Child<QPushButton>(onlySaved, "btnTerminate"), nullptr);
    QTest::mouseClick(Child<QPushButton>(onlySaved, "btnOK"), Qt::LeftButton);
    EXPECT_FALSE(onlySaved.Answer().Send);

    TfrmErrorReport sendable(SavedReport(), {true, true});
    sendable.show();
    EXPECT_TRUE(Child<QCheckBox>(sendable, "ckSendReport")->isChecked());
    EXPECT_TRUE(Child<QCheckBox>(sendable, "ckAttachScreenshot")->isChecked());
    EXPECT_NE(Child<QPushButton>(sendable, "btnTerminate"), nullptr);
    QTest::keyClicks(Child<QPlainTextEdit>(sendable, "edtSteps"), QStringLiteral("Merged"));
    Child<QCheckBox>(sendable, "ckAttachScreenshot")->click();
    QTest::mouseClick(Child<QPushButton>(sendable, "btnOK"), Qt::LeftButton);
    const TReportAnswer answer = sendable.Answer();
    EXPECT_TRUE(answer.Send);
    EXPECT_FALSE(answer.AttachScreenshot);
    EXPECT_FALSE(answer.Terminate);
    EXPECT_EQ(answer.StepsToReproduce, QStringLiteral("Merged"));
}

TEST(ErrorReportDialogTest, ClosingTheWindowSendsNothingAndTheUserStopsTheCountdown) {
    TfrmErrorReport dialog(SavedReport(), {true, false});
    dialog.show();
    QPushButton* ok = Child<QPushButton>(dialog, "btnOK");
    EXPECT_EQ(ok->text(), QStringLiteral("OK (%1)").arg(TfrmErrorReport::AutoCloseSeconds));
    QTest::keyClick(Child<QPlainTextEdit>(dialog, "edtSteps"), Qt::Key_A);
    EXPECT_EQ(ok->text(), QStringLiteral("OK"));
    QPlainTextEdit* details = Child<QPlainTextEdit>(dialog, "memDetails");
    EXPECT_FALSE(details->isVisible());
    QTest::mouseClick(Child<QPushButton>(dialog, "btnDetails"), Qt::LeftButton);
    EXPECT_TRUE(details->isVisible());
    EXPECT_EQ(details->toPlainText(), QStringLiteral("Error report\n"));
    dialog.reject();
    EXPECT_FALSE(dialog.Answer().Send);
}

TEST(DialogShellUITest, AnErrorCaughtByTheDataModulesGoesToTheReporter) {
    TDialogShellUI ui;
    QStringList handled;
    ui.OnError = [&handled](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& caught) {
            handled.append(ErrorMessage(caught));
        }
    };
    try {
        throw EQvError(QStringLiteral("logout failed"));
    } catch (const std::exception& error) {
        ui.ShowError(error);
    }
    EXPECT_EQ(handled, QStringList(QStringLiteral("logout failed")));
}

}  // namespace
