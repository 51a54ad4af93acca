#pragma once
// The change of a user's password as the change-password dialog makes it, without its
// widgets: the desktop dialog and the terminal ask for the passwords, this decides.

#include <QString>

class TdtmAccess;

enum class TPasswordChangeResult {
    Changed,
    WrongOldPassword,  // all three passwords are asked again
    Mismatch,          // the new password and its confirmation are asked again
    Rejected           // the database refused the new password; it is asked again
};

struct TPasswordChangeOutcome {
    TPasswordChangeResult Result;
    QString Message;  // for the warning; empty when changed
};

// The user name upper-cased; fails with EQvError "User 'NAME' does not exist." for an unknown user.
QString PasswordChangeUser(TdtmAccess& access, const QString& userName);

// Checks the old password (when required) and the confirmation, then stores the new password.
TPasswordChangeOutcome ChangePassword(TdtmAccess& access, const QString& userName, bool requireOldPassword,
                                      const QString& oldPassword, const QString& newPassword,
                                      const QString& confirmation);
