#pragma once
// A login UI that answers from a script and records what the data modules showed.

#include "data/LoginUI.h"
#include "data/QvErrors.h"

#include <QStringList>

#include <deque>
#include <vector>

class TScriptedLoginUI : public ILoginUI {
public:
    struct TChangeRequest {
        QString UserName;
        bool RequireOldPassword;
        QString Message;
    };

    // The answers of the login dialog, in turn; cancelled once they run out.
    std::deque<TLoginEntry> LoginEntries;
    // The answers of the change-password dialog, in turn; cancelled once they run out.
    std::deque<bool> ChangeAnswers;
    // The answers to questions, in turn; No once they run out.
    std::deque<bool> ConfirmAnswers;

    QStringList LoginCaptions;
    std::vector<TChangeRequest> ChangeRequests;
    QStringList TimedMessages;  // "caption: text (seconds s)"
    QStringList Messages;       // "Information: text", "Warning: ...", "Error: ..."
    QStringList Questions;
    QStringList Errors;

    void ShowMessage(TMessageKind kind, const QString& text) override {
        static const char* const kinds[] = {"Information", "Warning", "Error"};
        Messages.append(QLatin1String(kinds[static_cast<int>(kind)]) + QStringLiteral(": ") + text);
    }
    bool Confirm(const QString& text) override {
        Questions.append(text);
        return TakeNext(ConfirmAnswers).value_or(false);
    }
    void ShowTimedMessage(const QString& caption, const QString& text, int seconds) override {
        TimedMessages.append(QStringLiteral("%1: %2 (%3 s)").arg(caption, text).arg(seconds));
    }
    void ShowError(const std::exception& error) override { Errors.append(ErrorMessage(error)); }
    std::optional<TLoginEntry> ShowLoginDialog(const QString& caption, bool allowChangePassword) override {
        LoginCaptions.append(caption +
                             (allowChangePassword ? QStringLiteral(" [change allowed]") : QString()));
        return TakeNext(LoginEntries);
    }
    bool ShowChangePasswordDialog(TdtmAccess&, const QString& userName, bool requireOldPassword,
                                  const QString& message) override {
        ChangeRequests.push_back({userName, requireOldPassword, message});
        return TakeNext(ChangeAnswers).value_or(false);
    }

private:
    template <typename TAnswer>
    static std::optional<TAnswer> TakeNext(std::deque<TAnswer>& answers) {
        if (answers.empty())
            return std::nullopt;
        TAnswer answer = std::move(answers.front());
        answers.pop_front();
        return answer;
    }
};
