#include "data/TerminalLoginUI.h"

#include "data/PasswordChange.h"
#include "data/QvErrors.h"

#include <termios.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

const char* const PasswordVariable = "ZUDARUVU_PASSWORD";

void Print(const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

std::optional<QString> ReadLine(FILE* input) {
    QByteArray line;
    for (int c = std::fgetc(input); c != '\n'; c = std::fgetc(input)) {
        if (c == EOF) {
            if (line.isEmpty())
                return std::nullopt;
            break;
        }
        line.append(static_cast<char>(c));
    }
    if (line.endsWith('\r'))
        line.chop(1);
    return QString::fromLocal8Bit(line);
}

// The controlling terminal with echo off for as long as it lives.
class TSilentTerminal {
public:
    TSilentTerminal() : FFile(std::fopen("/dev/tty", "r+e")) {
        if (!FFile)
            return;
        const int fd = ::fileno(FFile);
        FEchoing = ::tcgetattr(fd, &FSaved) == 0;
        if (FEchoing) {
            termios silent = FSaved;
            silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            ::tcsetattr(fd, TCSAFLUSH, &silent);
        }
    }
    ~TSilentTerminal() {
        if (!FFile)
            return;
        if (FEchoing)
            ::tcsetattr(::fileno(FFile), TCSAFLUSH, &FSaved);
        std::fclose(FFile);
    }
    TSilentTerminal(const TSilentTerminal&) = delete;
    TSilentTerminal& operator=(const TSilentTerminal&) = delete;

    FILE* File() const { return FFile; }

private:
    FILE* FFile;
    termios FSaved{};
    bool FEchoing = false;
};

// A secret typed on the terminal; nothing when there is no terminal or it ends.
std::optional<QString> ReadSecret(const QString& prompt) {
    const TSilentTerminal terminal;
    if (!terminal.File()) {
        Print(QStringLiteral("No terminal to read the password from; set %1.\n")
                  .arg(QLatin1String(PasswordVariable)));
        return std::nullopt;
    }
    Print(prompt);
    std::optional<QString> secret = ReadLine(terminal.File());
    Print(QStringLiteral("\n"));
    return secret;
}

// The password of the environment, once: a wrong one is asked for on the terminal after that.
std::optional<QString> TakeEnvironmentPassword() {
    if (!qEnvironmentVariableIsSet(PasswordVariable))
        return std::nullopt;
    const QString password = qEnvironmentVariable(PasswordVariable);
    qunsetenv(PasswordVariable);
    return password;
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
    const std::optional<QString> answer = ReadLine(stdin);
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
        userName = ReadLine(stdin);
    else
        Print(FUserName + u'\n');
    if (!userName)
        return std::nullopt;
    std::optional<QString> password = TakeEnvironmentPassword();
    if (!password)
        password = ReadSecret(QStringLiteral("Password: "));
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
            oldPassword = ReadSecret(QStringLiteral("Old Password: "));
        const std::optional<QString> newPassword =
            oldPassword ? ReadSecret(QStringLiteral("New Password: ")) : std::nullopt;
        const std::optional<QString> confirmation =
            newPassword ? ReadSecret(QStringLiteral("Confirm New Password: ")) : std::nullopt;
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
