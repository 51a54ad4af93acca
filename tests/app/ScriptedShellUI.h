#pragma once
// The shell's dialogs answered from a script: the login side as TScriptedLoginUI does, and
// every error report with the same answer; what was shown is recorded.

#include "app/ShellUI.h"
#include "tests/data/ScriptedLoginUI.h"

#include <functional>
#include <vector>

class TScriptedShellUI : public IShellUI {
public:
    TScriptedLoginUI Login;
    // The answer to every error report.
    TReportAnswer ReportAnswer;
    std::vector<TErrorReport> Reports;
    std::vector<TReportOptions> ReportOptions;
    // Runs while a report is shown, to look at the program then.
    std::function<void()> WhileReportShown;

    void ShowMessage(TMessageKind kind, const QString& text) override { Login.ShowMessage(kind, text); }
    bool Confirm(const QString& text) override { return Login.Confirm(text); }
    void ShowTimedMessage(const QString& caption, const QString& text, int seconds) override {
        Login.ShowTimedMessage(caption, text, seconds);
    }
    void ShowError(const std::exception& error) override { Login.ShowError(error); }
    std::optional<TLoginEntry> ShowLoginDialog(const QString& caption, bool allowChangePassword) override {
        return Login.ShowLoginDialog(caption, allowChangePassword);
    }
    bool ShowChangePasswordDialog(TdtmAccess& access, const QString& userName, bool requireOldPassword,
                                  const QString& message) override {
        return Login.ShowChangePasswordDialog(access, userName, requireOldPassword, message);
    }
    TReportAnswer ShowErrorReport(const TErrorReport& report, const TReportOptions& options) override {
        Reports.push_back(report);
        ReportOptions.push_back(options);
        if (WhileReportShown)
            WhileReportShown();
        return ReportAnswer;
    }
};
