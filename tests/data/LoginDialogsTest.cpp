// The login and change-password dialogs, driven by keys on the offscreen platform; the
// change-password dialog works on a generated site.

#include "ScriptedLoginUI.h"

#include "data/QvErrors.h"
#include "data/dmAccess.h"
#include "data/ui/fmChangePasswordDlg.h"
#include "data/ui/fmLoginDialog.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SiteFixture.h"
#include "tests/support/Widgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs action, answering the message box it opens; gives the box's text (empty when none opened).
QString MessageBoxOf(const std::function<void()>& action) {
    QString text;
    const auto answer = WhenModal([&text](QWidget& modal) {
        if (auto* box = qobject_cast<QMessageBox*>(&modal)) {
            text = box->text();
            box->accept();
        }
    });
    action();
    return text;
}

TEST(LoginDialogTest, EnterMovesOnOrLogsInAndEscapeCancels) {
    const struct {
        const char* FocusedWidget;
        Qt::Key Key;
        bool StaysOpen;
        QDialog::DialogCode Result;
    } cases[] = {
        {"edtUserName", Qt::Key_Return, true, QDialog::Rejected},
        {"edtPassword", Qt::Key_Return, false, QDialog::Accepted},
        {"edtPassword", Qt::Key_Enter, false, QDialog::Accepted},
        {"ckChangePassword", Qt::Key_Return, false, QDialog::Accepted},
        {"edtUserName", Qt::Key_Escape, false, QDialog::Rejected},
        {"edtPassword", Qt::Key_Escape, false, QDialog::Rejected},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.FocusedWidget << " key " << c.Key);
        TfrmLoginDialog dialog;
        dialog.SetAllowChangePassword(true);
        ShowActive(dialog);
        QWidget* focused = Child<QWidget>(dialog, c.FocusedWidget);
        focused->setFocus();
        QTest::keyClick(focused, c.Key);
        EXPECT_EQ(dialog.isVisible(), c.StaysOpen);
        EXPECT_EQ(dialog.result(), c.Result);
        if (c.StaysOpen) {
            EXPECT_EQ(dialog.focusWidget(), Child<QLineEdit>(dialog, "edtPassword")) << "the next control";
        }
    }
}

TEST(LoginDialogTest, ShowLoginDialogGivesWhatWasTypedUpperCased) {
    bool changePanelShown = true;
    auto answer = WhenModal([&](QWidget& dialog) {
        changePanelShown = Child<QWidget>(dialog, "pnlChangePassword")->isVisible();
        QLineEdit* userName = Child<QLineEdit>(dialog, "edtUserName");
        QLineEdit* password = Child<QLineEdit>(dialog, "edtPassword");
        EXPECT_EQ(password->echoMode(), QLineEdit::Password);
        userName->setFocus();
        QTest::keyClicks(userName, QStringLiteral("clerk"));
        QTest::keyClick(userName, Qt::Key_Return);
        EXPECT_EQ(dialog.focusWidget(), password);
        QTest::keyClicks(password, QStringLiteral("maple2024xq"));
        QTest::keyClick(password, Qt::Key_Return);
    });
    const std::optional<TLoginEntry> entry = ShowLoginDialog(QStringLiteral("Marbrook Login: TEST"), false);
    ASSERT_TRUE(entry);
    EXPECT_FALSE(changePanelShown);
    EXPECT_EQ(entry->UserName, QStringLiteral("CLERK"));
    EXPECT_EQ(entry->Password, QStringLiteral("MAPLE2024XQ"));
    EXPECT_FALSE(entry->RequestChangePassword);

    answer = WhenModal([](QWidget& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Marbrook Login: TEST"));
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    EXPECT_FALSE(ShowLoginDialog(QStringLiteral("Marbrook Login: TEST"), true));
}

class ChangePasswordDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        Site = TTestSite::Shared().Copy();
        Access = std::make_unique<TdtmAccess>(Ui, Site->Environment());
    }

    std::unique_ptr<TTestSite> Site;
    TScriptedLoginUI Ui;
    std::unique_ptr<TdtmAccess> Access;
};

TEST_F(ChangePasswordDlgTest, AnUnknownUserIsRefused) {
    TfrmChangePasswordDlg dialog(*Access);
    try {
        dialog.SetUserName(QStringLiteral("nobody"));
        ADD_FAILURE() << "no such user";
    } catch (const EQvError& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("User 'NOBODY' does not exist."));
    }
}

TEST_F(ChangePasswordDlgTest, WarningsEmptyThePasswordsAndAskAgain) {
    TfrmChangePasswordDlg dialog(*Access);
    dialog.SetRequireOldPassword(true);
    dialog.SetUserName(QStringLiteral("clerk"));
    ShowActive(dialog);
    EXPECT_FALSE(Child<QWidget>(dialog, "pnlMessage")->isVisible());
    EXPECT_EQ(Child<QLineEdit>(dialog, "edtUserName")->text(), QStringLiteral("CLERK"));
    QLineEdit* oldPassword = Child<QLineEdit>(dialog, "edtOldPassword");
    QLineEdit* newPassword = Child<QLineEdit>(dialog, "edtNewPassword");
    QLineEdit* confirmation = Child<QLineEdit>(dialog, "edtConfirmPassword");
    EXPECT_TRUE(oldPassword->hasFocus());
    // Types the three passwords, moving on with Enter; the last Enter confirms.
    const auto type = [&](const QString& old, const QString& fresh, const QString& again) {
        oldPassword->setFocus();
        QTest::keyClicks(oldPassword, old);
        QTest::keyClick(oldPassword, Qt::Key_Return);
        EXPECT_EQ(dialog.focusWidget(), newPassword);
        QTest::keyClicks(newPassword, fresh);
        QTest::keyClick(newPassword, Qt::Key_Return);
        EXPECT_EQ(dialog.focusWidget(), confirmation);
        QTest::keyClicks(confirmation, again);
        return MessageBoxOf([&] { QTest::keyClick(confirmation, Qt::Key_Return); });
    };
    const QString clerkPassword = TTestSite::UserPassword.toLower();

    EXPECT_EQ(type(clerkPassword, QStringLiteral("orange7tree"), QStringLiteral("orange7trex")),
              QStringLiteral(
                  "The passwords you typed do not match. Type the same \r\npassword in both text boxes."));
    EXPECT_EQ(oldPassword->text(), TTestSite::UserPassword);
    EXPECT_TRUE(newPassword->text().isEmpty());
    EXPECT_TRUE(confirmation->text().isEmpty());
    oldPassword->clear();

    EXPECT_EQ(type(QStringLiteral("wrong"), QStringLiteral("orange7tree"), QStringLiteral("orange7tree")),
              QStringLiteral("The old password is incorrect."));
    for (QLineEdit* edit : {oldPassword, newPassword, confirmation})
        EXPECT_TRUE(edit->text().isEmpty()) << edit->objectName().toStdString();
    EXPECT_EQ(dialog.focusWidget(), oldPassword);

    const QString weak = type(clerkPassword, QStringLiteral("abc"), QStringLiteral("abc"));
    EXPECT_FALSE(weak.isEmpty()) << "the procedure's reason";
    EXPECT_TRUE(newPassword->text().isEmpty());
    EXPECT_TRUE(dialog.isVisible());
    oldPassword->clear();

    EXPECT_EQ(type(clerkPassword, QStringLiteral("orange7tree"), QStringLiteral("orange7tree")), QString());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(Access->CheckUserPassWord(QStringLiteral("CLERK"), QStringLiteral("ORANGE7TREE")));
}

TEST_F(ChangePasswordDlgTest, AnExpiredPasswordIsChangedWithoutTheOldOne) {
    const QString message = QStringLiteral("Your password has expired and must be changed.");
    auto answer = WhenModal([&](QWidget& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Change Password"));
        EXPECT_TRUE(Child<QWidget>(dialog, "pnlMessage")->isVisible());
        EXPECT_EQ(Child<QLabel>(dialog, "lblMessage")->text(), message);
        EXPECT_FALSE(Child<QWidget>(dialog, "pnlOldPassword")->isVisible());
        QLineEdit* newPassword = Child<QLineEdit>(dialog, "edtNewPassword");
        QLineEdit* confirmation = Child<QLineEdit>(dialog, "edtConfirmPassword");
        EXPECT_EQ(dialog.focusWidget(), newPassword);
        QTest::keyClicks(newPassword, QStringLiteral("orange7tree"));
        QTest::keyClick(newPassword, Qt::Key_Return);
        QTest::keyClicks(confirmation, QStringLiteral("orange7tree"));
        QTest::keyClick(confirmation, Qt::Key_Return);
    });
    EXPECT_TRUE(ShowChangePasswordDialog(*Access, QStringLiteral("CLERK"), false, message));
    EXPECT_TRUE(Access->CheckUserPassWord(QStringLiteral("CLERK"), QStringLiteral("ORANGE7TREE")));

    answer = WhenModal([](QWidget& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); });
    EXPECT_FALSE(ShowChangePasswordDialog(*Access, QStringLiteral("CLERK"), true, {}));
}

}  // namespace
