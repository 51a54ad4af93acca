#include "app/ShellUI.h"

#include "app/fmErrorReport.h"

#include <QApplication>

void TDialogShellUI::ShowError(const std::exception& error) {
    if (const std::exception_ptr current = std::current_exception(); current && OnError)
        OnError(current);
    else
        FDialogs.ShowError(error);
}

TReportAnswer TDialogShellUI::ShowErrorReport(const TErrorReport& report, const TReportOptions& options) {
    TfrmErrorReport dialog(report, options, QApplication::activeWindow());
    dialog.exec();
    return dialog.Answer();
}
