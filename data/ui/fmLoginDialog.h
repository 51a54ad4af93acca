#pragma once
// The login dialog: user name, password (both turn typed letters into upper case), the
// choice to change the password after the login, and the buttons Login and Cancel.
// Enter in the user name moves on; Enter in the password or on the check box logs in;
// Escape cancels.

#include "data/LoginUI.h"
#include "data/ui/MbkThemeForm.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QWidget;

class TfrmLoginDialog : public TMbkStartupForm<QDialog> {
    Q_OBJECT

public:
    explicit TfrmLoginDialog(QWidget* parent = nullptr);

    // Shows the panel with the change-password check box.
    void SetAllowChangePassword(bool allow);
    // What the user typed and chose.
    TLoginEntry Entry() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* FedtUserName;
    QLineEdit* FedtPassword;
    QWidget* FpnlChangePassword;
    QCheckBox* FckChangePassword;
};

// Runs the login dialog modally with this title; nothing when Login was not pressed.
std::optional<TLoginEntry> ShowLoginDialog(const QString& caption, bool allowChangePassword);
