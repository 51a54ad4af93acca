#pragma once
// The login of the headless tools: prompts and messages go to stderr, the user name comes
// from stdin and the password from the tool's password source (data/PasswordSource.h). A
// password is never taken from the command line, never echoed and never logged.

#include "data/LoginUI.h"
#include "data/PasswordSource.h"

class TTerminalLoginUI : public ILoginUI {
public:
    explicit TTerminalLoginUI(TPasswordSource passwords = {}) : FPasswords(std::move(passwords)) {}

    // A user name given beforehand (a command-line option) is used instead of asking for one.
    void SetUserName(const QString& userName) { FUserName = userName; }

    void ShowMessage(TMessageKind kind, const QString& text) override;
    // Yes when the answer read from stdin begins with "y" in any case.
    bool Confirm(const QString& text) override;
    void ShowTimedMessage(const QString& caption, const QString& text, int seconds) override;
    void ShowError(const std::exception& error) override;
    // Nothing (no login) when stdin ends or no password can be read. The password given
    // beforehand serves the first attempt; a later one is asked for on the terminal.
    std::optional<TLoginEntry> ShowLoginDialog(const QString& caption, bool allowChangePassword) override;
    bool ShowChangePasswordDialog(TdtmAccess& access, const QString& userName, bool requireOldPassword,
                                  const QString& message) override;

private:
    TPasswordSource FPasswords;
    QString FUserName;
};
