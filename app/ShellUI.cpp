#include "app/ShellUI.h"

#include "app/fmErrorReport.h"

#include <QApplication>
#include <QMessageBox>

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

bool TDialogShellUI::Ask(TQuestionKind kind, const QString& text) {
    static constexpr QMessageBox::Icon icons[] = {QMessageBox::Information, QMessageBox::Warning,
                                                  QMessageBox::Question};
    QMessageBox box(icons[static_cast<int>(kind)], QApplication::applicationDisplayName(), text,
                    QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
    // A warning is about what cannot be undone: Enter alone does not go on.
    box.setDefaultButton(kind == TQuestionKind::Warning ? QMessageBox::No : QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}
