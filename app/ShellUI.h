#pragma once
// What the program's shell asks of the person in front of it, besides what the data
// modules ask: the report of an unexpected error. Every dialog goes through here, so that
// tests answer them from a script (the desktop program answers with real dialogs).

#include "app/ErrorReport.h"
#include "data/ui/DialogLoginUI.h"

#include <functional>

// What the user chose in the report dialog.
struct TReportAnswer {
    bool Send = false;
    bool AttachScreenshot = false;
    bool Terminate = false;
    QString StepsToReproduce;
};

// What the report dialog offers besides the report.
struct TReportOptions {
    bool CanSend = false;         // a way to send it is set up
    bool OfferTerminate = false;  // from the second error of a run on
};

class IShellUI : public ILoginUI {
public:
    virtual TReportAnswer ShowErrorReport(const TErrorReport& report, const TReportOptions& options) = 0;
};

class TDialogShellUI : public IShellUI {
public:
    // Where ShowError sends the error being handled (the crash reporter); without it, or
    // outside a handler, the error is shown in a plain message box.
    std::function<void(std::exception_ptr error)> OnError;

    void ShowMessage(TMessageKind kind, const QString& text) override { FDialogs.ShowMessage(kind, text); }
    bool Confirm(const QString& text, TQuestionKind kind = TQuestionKind::Confirmation) override {
        return FDialogs.Confirm(text, kind);
    }
    void ShowTimedMessage(const QString& caption, const QString& text, int seconds) override {
        FDialogs.ShowTimedMessage(caption, text, seconds);
    }
    void ShowError(const std::exception& error) override;
    std::optional<TLoginEntry> ShowLoginDialog(const QString& caption, bool allowChangePassword) override {
        return FDialogs.ShowLoginDialog(caption, allowChangePassword);
    }
    bool ShowChangePasswordDialog(TdtmAccess& access, const QString& userName, bool requireOldPassword,
                                  const QString& message) override {
        return FDialogs.ShowChangePasswordDialog(access, userName, requireOldPassword, message);
    }
    TReportAnswer ShowErrorReport(const TErrorReport& report, const TReportOptions& options) override;

private:
    TDialogLoginUI FDialogs;
};
