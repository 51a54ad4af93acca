#include "data/ui/QvDBCommonUI.h"

#include "data/LoginUI.h"
#include "data/QvErrors.h"
#include "data/WaitCursor.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QValidator>
#include <QWindow>

#include <chrono>
#include <thread>

namespace {

constexpr int MessageWidth = 450;
constexpr int MessageHeight = 185;
constexpr int LabelMargin = 10;
// Room below the text, beside four lines of the font.
constexpr int ExtraHeight = 22;
// How long a new window may take to appear before it is painted anyway.
constexpr int ExposeTimeoutMs = 1000;

// Accepts every text, upper-cased.
class TUpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& input, int&) const override {
        input = input.toUpper();
        return Acceptable;
    }
};

}  // namespace

void ShowAndPaint(QWidget& window) {
    window.show();
    window.raise();
    QElapsedTimer waited;
    waited.start();
    while (window.windowHandle() && !window.windowHandle()->isExposed() &&
           waited.elapsed() < ExposeTimeoutMs) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    window.repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void CenterOnScreen(QWidget* window) {
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window->move(screen->availableGeometry().center() - window->rect().center());
}

QDialogButtonBox* AcceptCancelButtons(QDialog* dialog, const QString& acceptText, const QString& acceptName) {
    auto* buttons = new QDialogButtonBox(dialog);
    buttons->addButton(acceptText, QDialogButtonBox::AcceptRole)->setObjectName(acceptName);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("btnCancel"));
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

void SetUpperCaseInput(QLineEdit* edit) {
    edit->setValidator(new TUpperCaseValidator(edit));
}

void SetControlsEnabled(QWidget* control, bool enabled) {
    if (!control)
        return;
    control->setEnabled(enabled);
    for (QWidget* child : control->findChildren<QWidget*>())
        child->setEnabled(enabled);
}

void BindButtonToAction(QAbstractButton* button, QAction* action) {
    button->setEnabled(action->isEnabled());
    QObject::connect(button, &QAbstractButton::clicked, action, &QAction::trigger);
    QObject::connect(action, &QAction::enabledChanged, button, &QWidget::setEnabled);
}

std::unique_ptr<QDialog> CreateTimedMessage(const QString& caption, const QString& text) {
    auto dialog =
        std::make_unique<QDialog>(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                               Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint);
    dialog->setWindowTitle(caption);
    dialog->resize(MessageWidth, MessageHeight);
    // A line of the font is the height of "A"; a text wider than the window takes as many
    // more lines as it is window widths long.
    const QFontMetrics metrics(dialog->font());
    const int lineHeight = metrics.height();
    const int clientWidth = dialog->width();
    const int textWidth = metrics.horizontalAdvance(text);
    const int labelHeight =
        textWidth > clientWidth ? (textWidth / clientWidth + 3) * lineHeight : 3 * lineHeight;
    dialog->setFixedSize(MessageWidth, labelHeight + 4 * lineHeight + ExtraHeight);
    auto* label = new QLabel(text, dialog.get());
    label->setObjectName(QStringLiteral("lblMessage"));
    label->setWordWrap(true);
    label->setGeometry(LabelMargin, LabelMargin, clientWidth - 2 * LabelMargin, labelHeight);
    CenterOnScreen(dialog.get());
    return dialog;
}

void ShowTimedMessage(const QString& caption, const QString& text, int seconds) {
    const std::unique_ptr<QDialog> dialog = CreateTimedMessage(caption, text);
    ShowAndPaint(*dialog);
    if (seconds > 0)
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
    dialog->close();
}

void RunGuarded(IMessageUI& ui, const std::function<void()>& handler) {
    try {
        handler();
    } catch (const EQvError& error) {
        ui.ShowMessage(TMessageKind::Error, error.Message());
    } catch (const std::exception& error) {
        ui.ShowError(error);
    }
}

void InstallSqlWaitCursor() {
    TWaitCursor::Install({[] { QApplication::setOverrideCursor(Qt::WaitCursor); },
                          [] { QApplication::restoreOverrideCursor(); }});
}
