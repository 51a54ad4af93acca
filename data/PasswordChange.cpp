#include "data/PasswordChange.h"

#include "data/QvErrors.h"
#include "data/dmAccess.h"

namespace {

const QString WrongOldPasswordText = QStringLiteral("The old password is incorrect.");
const QString MismatchText =
    QStringLiteral("The passwords you typed do not match. Type the same \r\npassword in both text boxes.");

}  // namespace

QString PasswordChangeUser(TdtmAccess& access, const QString& userName) {
    if (!access.CheckUserExists(userName))
        throw EQvError(QStringLiteral("User '%1' does not exist.").arg(userName.toUpper()));
    return userName.toUpper();
}

TPasswordChangeOutcome ChangePassword(TdtmAccess& access, const QString& userName, bool requireOldPassword,
                                      const QString& oldPassword, const QString& newPassword,
                                      const QString& confirmation) {
    if (requireOldPassword && !access.CheckUserPassWord(userName, oldPassword))
        return {TPasswordChangeResult::WrongOldPassword, WrongOldPasswordText};
    if (newPassword != confirmation)
        return {TPasswordChangeResult::Mismatch, MismatchText};
    QString reason;
    if (!access.UpdateUserPassword(userName, newPassword, reason))
        return {TPasswordChangeResult::Rejected, reason};
    return {TPasswordChangeResult::Changed, {}};
}
