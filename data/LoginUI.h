#pragma once
// What the data modules ask of the person in front of the program: messages, the report
// of an error they caught, and the login and change-password dialogs. The data layer has
// no widgets: the desktop program hands in dialogs (TDialogLoginUI), the headless tools
// the terminal (TTerminalLoginUI).

#include <QString>

#include <exception>
#include <optional>

class TdtmAccess;

enum class TMessageKind { Information, Warning, Error };

class IMessageUI {
public:
    virtual ~IMessageUI() = default;

    // A message with an OK button.
    virtual void ShowMessage(TMessageKind kind, const QString& text) = 0;
    // A question with Yes and No; true for Yes.
    virtual bool Confirm(const QString& text) = 0;
    // A message that holds everything up for the given seconds and goes by itself.
    virtual void ShowTimedMessage(const QString& caption, const QString& text, int seconds) = 0;
    // An error caught where it must not end the operation (the crash reporter's standard notification).
    virtual void ShowError(const std::exception& error) = 0;
};

// What the user typed into the login dialog.
struct TLoginEntry {
    QString UserName;
    QString Password;
    bool RequestChangePassword = false;
};

class ILoginUI : public IMessageUI {
public:
    // The login dialog with this title; nothing when the user did not press Login.
    virtual std::optional<TLoginEntry> ShowLoginDialog(const QString& caption, bool allowChangePassword) = 0;
    // The change-password dialog for the user; true when the password was changed and the
    // dialog closed with OK. An empty message shows none.
    virtual bool ShowChangePasswordDialog(TdtmAccess& access, const QString& userName,
                                          bool requireOldPassword, const QString& message) = 0;
};
