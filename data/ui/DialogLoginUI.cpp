#include "data/ui/DialogLoginUI.h"

#include "data/QvErrors.h"
#include "data/ui/QvDBCommonUI.h"
#include "data/ui/fmChangePasswordDlg.h"
#include "data/ui/fmLoginDialog.h"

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

bool TDialogLoginUI::Confirm(const QString& text, TQuestionKind kind) {
    static constexpr QMessageBox::Icon icons[] = {QMessageBox::Question, QMessageBox::Information,
                                                  QMessageBox::Warning};
    QMessageBox box(icons[static_cast<int>(kind)], QApplication::applicationDisplayName(), text,
                    QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
    box.setDefaultButton(kind == TQuestionKind::Warning ? QMessageBox::No : QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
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
