#include "data/TerminalLoginUI.h"

#include "data/PasswordChange.h"
#include "data/QvErrors.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

void Print(const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

QString KindPrefix(TMessageKind kind) {
    switch (kind) {
        case TMessageKind::Information:
            return {};
        case TMessageKind::Warning:
            return QStringLiteral("Warning: ");
        case TMessageKind::Error:
            return QStringLiteral("Error: ");
    }
    return {};
}

}  // namespace

void TTerminalLoginUI::ShowMessage(TMessageKind kind, const QString& text) {
    Print(KindPrefix(kind) + text + u'\n');
}

bool TTerminalLoginUI::Confirm(const QString& text) {
    Print(text + QStringLiteral(" (y/n) "));
    const std::optional<QString> answer = ReadInputLine(stdin);
    return answer && answer->trimmed().startsWith(u'y', Qt::CaseInsensitive);
}

void TTerminalLoginUI::ShowTimedMessage(const QString& caption, const QString& text, int seconds) {
    Print(caption + QStringLiteral(": ") + text + u'\n');
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
}

void TTerminalLoginUI::ShowError(const std::exception& error) {
    ShowMessage(TMessageKind::Error, ErrorMessage(error));
}

std::optional<TLoginEntry> TTerminalLoginUI::ShowLoginDialog(const QString& caption, bool) {
    Print(caption + u'\n' + QStringLiteral("User Name: "));
    std::optional<QString> userName = FUserName;
    if (FUserName.isEmpty())
        userName = ReadInputLine(stdin);
    else
        Print(FUserName + u'\n');
    if (!userName)
        return std::nullopt;
    const std::optional<QString> password = FPasswords.Read(QStringLiteral("Password: "));
    if (!password)
        return std::nullopt;
    // As in the dialog, whose edits turn every letter into upper case.
    return TLoginEntry{userName->toUpper(), password->toUpper(), false};
}

bool TTerminalLoginUI::ShowChangePasswordDialog(TdtmAccess& access, const QString& userName,
                                                bool requireOldPassword, const QString& message) {
    const QString user = PasswordChangeUser(access, userName);
    Print(QStringLiteral("Change Password\n") + (message.isEmpty() ? QString() : message + u'\n') +
          QStringLiteral("User Name: ") + user + u'\n');
    for (;;) {
        std::optional<QString> oldPassword = QString();
        if (requireOldPassword)
            oldPassword = ReadSecretFromTerminal(QStringLiteral("Old Password: "));
        const std::optional<QString> newPassword =
            oldPassword ? ReadSecretFromTerminal(QStringLiteral("New Password: ")) : std::nullopt;
        const std::optional<QString> confirmation =
            newPassword ? ReadSecretFromTerminal(QStringLiteral("Confirm New Password: ")) : std::nullopt;
        if (!confirmation)
            return false;
        const TPasswordChangeOutcome outcome =
            ChangePassword(access, user, requireOldPassword, oldPassword->toUpper(), newPassword->toUpper(),
                           confirmation->toUpper());
        if (outcome.Result == TPasswordChangeResult::Changed)
            return true;
        ShowMessage(TMessageKind::Warning, outcome.Message);
    }
}
