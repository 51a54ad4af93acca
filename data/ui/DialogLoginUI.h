#pragma once
// The desktop program's side of the data modules: the Qt login and change-password
// dialogs, message boxes and the timed message window.

#include "data/LoginUI.h"

class TDialogLoginUI : public ILoginUI {
public:
    void ShowMessage(TMessageKind kind, const QString& text) override;
    bool Confirm(const QString& text, TQuestionKind kind = TQuestionKind::Confirmation) override;
    void ShowTimedMessage(const QString& caption, const QString& text, int seconds) override;
    void ShowError(const std::exception& error) override;
    std::optional<TLoginEntry> ShowLoginDialog(const QString& caption, bool allowChangePassword) override;
    bool ShowChangePasswordDialog(TdtmAccess& access, const QString& userName, bool requireOldPassword,
                                  const QString& message) override;
};
