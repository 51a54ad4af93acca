#include "data/DialogLoginUI.h"

#include "data/QvDBCommonUI.h"
#include "data/QvErrors.h"
#include "data/fmChangePasswordDlg.h"
#include "data/fmLoginDialog.h"

#include <QApplication>
#include <QMessageBox>

void TDialogLoginUI::ShowMessage(TMessageKind kind, const QString& text) {
    const QString title = QApplication::applicationDisplayName();
    switch (kind) {
        case TMessageKind::Information:
            QMessageBox::information(QApplication::activeWindow(), title, text);
            break;
        case TMessageKind::Warning:
            QMessageBox::warning(QApplication::activeWindow(), title, text);
            break;
        case TMessageKind::Error:
            QMessageBox::critical(QApplication::activeWindow(), title, text);
            break;
    }
}

bool TDialogLoginUI::Confirm(const QString& text) {
    return QMessageBox::question(QApplication::activeWindow(), QApplication::applicationDisplayName(),
                                 text) == QMessageBox::Yes;
}

void TDialogLoginUI::ShowTimedMessage(const QString& caption, const QString& text, int seconds) {
    ::ShowTimedMessage(caption, text, seconds);
}

void TDialogLoginUI::ShowError(const std::exception& error) {
    ShowMessage(TMessageKind::Error, ErrorMessage(error));
}

std::optional<TLoginEntry> TDialogLoginUI::ShowLoginDialog(const QString& caption, bool allowChangePassword) {
    return ::ShowLoginDialog(caption, allowChangePassword);
}

bool TDialogLoginUI::ShowChangePasswordDialog(TdtmAccess& access, const QString& userName,
                                              bool requireOldPassword, const QString& message) {
    return ::ShowChangePasswordDialog(access, userName, requireOldPassword, message);
}
