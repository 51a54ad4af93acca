#include "data/ui/fmLoginDialog.h"

#include "data/ui/QvDBCommonUI.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QVBoxLayout>

namespace {

constexpr int PictureSize = 48;

bool IsEnter(const QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

}  // namespace

TfrmLoginDialog::TfrmLoginDialog(QWidget* parent)
    : TMbkStartupForm<QDialog>(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                           Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmLoginDialog"));

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("imgLogin"));
    picture->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(PictureSize, PictureSize));
    picture->setAlignment(Qt::AlignTop);

    FedtUserName = new QLineEdit(this);
    FedtUserName->setObjectName(QStringLiteral("edtUserName"));
    FedtPassword = new QLineEdit(this);
    FedtPassword->setObjectName(QStringLiteral("edtPassword"));
    FedtPassword->setEchoMode(QLineEdit::Password);
    for (QLineEdit* edit : {FedtUserName, FedtPassword}) {
        SetUpperCaseInput(edit);
        edit->installEventFilter(this);
    }
    auto* fields = new QFormLayout;
    auto* userNameLabel = new QLabel(QStringLiteral("&User Name:"), this);
    userNameLabel->setBuddy(FedtUserName);
    auto* passwordLabel = new QLabel(QStringLiteral("&Password:"), this);
    passwordLabel->setBuddy(FedtPassword);
    fields->addRow(userNameLabel, FedtUserName);
    fields->addRow(passwordLabel, FedtPassword);

    FpnlChangePassword = new QWidget(this);
    FpnlChangePassword->setObjectName(QStringLiteral("pnlChangePassword"));
    FckChangePassword = new QCheckBox(QStringLiteral("&Change password after login"), FpnlChangePassword);
    FckChangePassword->setObjectName(QStringLiteral("ckChangePassword"));
    FckChangePassword->installEventFilter(this);
    auto* changeLayout = new QVBoxLayout(FpnlChangePassword);
    changeLayout->setContentsMargins(0, 0, 0, 0);
    changeLayout->addWidget(FckChangePassword);

    auto* loginPanel = new QVBoxLayout;
    loginPanel->addLayout(fields);
    loginPanel->addWidget(FpnlChangePassword);
    auto* top = new QHBoxLayout;
    top->addWidget(picture);
    top->addLayout(loginPanel);

    QDialogButtonBox* buttons =
        AcceptCancelButtons(this, QStringLiteral("&Login"), QStringLiteral("btnLogin"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addLayout(top);
    layout->addWidget(buttons);
    FedtUserName->setFocus();
}

void TfrmLoginDialog::SetAllowChangePassword(bool allow) {
    FpnlChangePassword->setVisible(allow);
}

TLoginEntry TfrmLoginDialog::Entry() const {
    return {FedtUserName->text(), FedtPassword->text(), FckChangePassword->isChecked()};
}

bool TfrmLoginDialog::eventFilter(QObject* watched, QEvent* event) {
    if (!IsEnter(event))
        return TMbkStartupForm<QDialog>::eventFilter(watched, event);
    if (watched == FedtUserName)
        focusNextChild();
    else
        accept();
    return true;
}

void TfrmLoginDialog::showEvent(QShowEvent* event) {
    TMbkStartupForm<QDialog>::showEvent(event);
    CenterOnScreen(this);
}

std::optional<TLoginEntry> ShowLoginDialog(const QString& caption, bool allowChangePassword) {
    TfrmLoginDialog dialog;
    dialog.setWindowTitle(caption);
    dialog.SetAllowChangePassword(allowChangePassword);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Entry();
}
