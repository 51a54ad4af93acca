#pragma once
// The change-password dialog: an optional message, the user name, the old password (when
// it is required) and the new one twice; all password edits turn letters into upper case.
// Enter moves from one password to the next and, in the last, confirms; Escape cancels.

#include "data/ui/MbkThemeForm.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class TdtmAccess;

class TfrmChangePasswordDlg : public TMbkStartupForm<QDialog> {
    Q_OBJECT

public:
    explicit TfrmChangePasswordDlg(TdtmAccess& access, QWidget* parent = nullptr);

    // Shown above the fields when not empty.
    void SetPasswordMessage(const QString& message);
    void SetRequireOldPassword(bool require);
    // Fails with EQvError "User 'NAME' does not exist." for an unknown user.
    void SetUserName(const QString& userName);
    const QString& UserName() const { return FUserName; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // OK: checks the passwords and stores the new one, or warns and asks again.
    void ConfirmChange();
    // Empties the password edits and puts the focus on the first one asked for.
    void ClearPasswords();
    void ClearNewPasswords();

    TdtmAccess& FAccess;
    QString FUserName;
    bool FRequireOldPassword = true;
    QWidget* FpnlMessage;
    QLabel* FlblMessage;
    QLineEdit* FedtUserName;
    QWidget* FpnlOldPassword;
    QLineEdit* FedtOldPassword;
    QLineEdit* FedtNewPassword;
    QLineEdit* FedtConfirmPassword;
};

// Runs the dialog modally for the user; true when the password was changed.
bool ShowChangePasswordDialog(TdtmAccess& access, const QString& userName, bool requireOldPassword,
                              const QString& message);
