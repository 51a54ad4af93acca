#include "data/ui/fmChangePasswordDlg.h"

#include "data/PasswordChange.h"
#include "data/QvErrors.h"
#include "data/ui/QvDBCommonUI.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>

namespace {

QLineEdit* PasswordEdit(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setEchoMode(QLineEdit::Password);
    SetUpperCaseInput(edit);
    return edit;
}

QLabel* Caption(const QString& text, QWidget* buddy) {
    auto* label = new QLabel(text, buddy->parentWidget());
    label->setBuddy(buddy);
    return label;
}

}  // namespace

TfrmChangePasswordDlg::TfrmChangePasswordDlg(TdtmAccess& access, QWidget* parent)
    : TMbkStartupForm<QDialog>(parent), FAccess(access) {
    setObjectName(QStringLiteral("frmChangePasswordDlg"));
    setWindowTitle(QStringLiteral("Change Password"));

    FpnlMessage = new QWidget(this);
    FpnlMessage->setObjectName(QStringLiteral("pnlMessage"));
    FlblMessage =
        new QLabel(QStringLiteral("Your password has expired. Please enter a new one."), FpnlMessage);
    FlblMessage->setObjectName(QStringLiteral("lblMessage"));
    FlblMessage->setWordWrap(true);
    (new QVBoxLayout(FpnlMessage))->addWidget(FlblMessage);
    FpnlMessage->hide();

    FedtUserName = new QLineEdit(this);
    FedtUserName->setObjectName(QStringLiteral("edtUserName"));
    FedtUserName->setReadOnly(true);
    FedtUserName->setFocusPolicy(Qt::NoFocus);

    FpnlOldPassword = new QWidget(this);
    FpnlOldPassword->setObjectName(QStringLiteral("pnlOldPassword"));
    FedtOldPassword = PasswordEdit(FpnlOldPassword, "edtOldPassword");
    auto* oldLayout = new QFormLayout(FpnlOldPassword);
    oldLayout->setContentsMargins(0, 0, 0, 0);
    oldLayout->addRow(Caption(QStringLiteral("&Old Password"), FedtOldPassword), FedtOldPassword);

    FedtNewPassword = PasswordEdit(this, "edtNewPassword");
    FedtConfirmPassword = PasswordEdit(this, "edtConfirmPassword");
    for (QLineEdit* edit : {FedtOldPassword, FedtNewPassword, FedtConfirmPassword})
        edit->installEventFilter(this);
    auto* fields = new QFormLayout;
    fields->addRow(Caption(QStringLiteral("User Name"), FedtUserName), FedtUserName);
    fields->addRow(FpnlOldPassword);
    fields->addRow(Caption(QStringLiteral("&New Password"), FedtNewPassword), FedtNewPassword);
    fields->addRow(Caption(QStringLiteral("&Confirm New Password"), FedtConfirmPassword),
                   FedtConfirmPassword);

    QDialogButtonBox* buttons = AcceptCancelButtons(this, QStringLiteral("OK"), QStringLiteral("btnOK"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmChangePasswordDlg::ConfirmChange);

    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(FpnlMessage);
    layout->addLayout(fields);
    layout->addWidget(buttons);
}

void TfrmChangePasswordDlg::SetPasswordMessage(const QString& message) {
    FlblMessage->setText(message);
    FpnlMessage->setVisible(!message.isEmpty());
}

void TfrmChangePasswordDlg::SetRequireOldPassword(bool require) {
    FRequireOldPassword = require;
    FpnlOldPassword->setVisible(require);
}

void TfrmChangePasswordDlg::SetUserName(const QString& userName) {
    FUserName = PasswordChangeUser(FAccess, userName);
    FedtUserName->setText(FUserName);
}

void TfrmChangePasswordDlg::showEvent(QShowEvent* event) {
    TMbkStartupForm<QDialog>::showEvent(event);
    ClearPasswords();
}

bool TfrmChangePasswordDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return TMbkStartupForm<QDialog>::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return TMbkStartupForm<QDialog>::eventFilter(watched, event);
    if (watched == FedtOldPassword)
        FedtNewPassword->setFocus();
    else if (watched == FedtNewPassword)
        FedtConfirmPassword->setFocus();
    else
        ConfirmChange();
    return true;
}

void TfrmChangePasswordDlg::ConfirmChange() {
    try {
        const TPasswordChangeOutcome outcome =
            ChangePassword(FAccess, FUserName, FRequireOldPassword, FedtOldPassword->text(),
                           FedtNewPassword->text(), FedtConfirmPassword->text());
        if (outcome.Result == TPasswordChangeResult::Changed) {
            accept();
            return;
        }
        QMessageBox::warning(this, windowTitle(), outcome.Message);
        if (outcome.Result == TPasswordChangeResult::WrongOldPassword)
            ClearPasswords();
        else
            ClearNewPasswords();
    } catch (const std::exception& error) {
        // The dialog stays open: the user may try again or cancel.
        QMessageBox::critical(this, windowTitle(), ErrorMessage(error));
    }
}

void TfrmChangePasswordDlg::ClearPasswords() {
    FedtOldPassword->clear();
    ClearNewPasswords();
    (FRequireOldPassword ? FedtOldPassword : FedtNewPassword)->setFocus();
}

void TfrmChangePasswordDlg::ClearNewPasswords() {
    FedtNewPassword->clear();
    FedtConfirmPassword->clear();
    FedtNewPassword->setFocus();
}

bool ShowChangePasswordDialog(TdtmAccess& access, const QString& userName, bool requireOldPassword,
                              const QString& message) {
    TfrmChangePasswordDlg dialog(access);
    dialog.SetPasswordMessage(message);
    dialog.SetRequireOldPassword(requireOldPassword);
    dialog.SetUserName(userName);
    return dialog.exec() == QDialog::Accepted;
}
