// The shared helpers that work on widgets.

#include "data/WaitCursor.h"
#include "data/ui/QvDBCommonUI.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

TEST(ControlsEnabledTest, ReachesEveryNestedControl) {
    QWidget form;
    auto* group = new QGroupBox(&form);
    auto* inner = new QWidget(group);
    auto* edit = new QLineEdit(inner);
    auto* check = new QCheckBox(group);
    check->setEnabled(false);
    const QList<QWidget*> inGroup = {group, inner, edit, check};

    // The check box that was switched off by itself comes back too.
    SetControlsEnabled(&form, true);
    EXPECT_TRUE(form.isEnabled());
    for (QWidget* widget : inGroup)
        EXPECT_TRUE(widget->isEnabled()) << widget->metaObject()->className();

    SetControlsEnabled(group, false);
    EXPECT_TRUE(form.isEnabled());
    for (QWidget* widget : inGroup) {
        EXPECT_FALSE(widget->isEnabled()) << widget->metaObject()->className();
        // Each control is switched off itself, not only through its container.
        EXPECT_TRUE(widget->testAttribute(Qt::WA_ForceDisabled)) << widget->metaObject()->className();
    }
    SetControlsEnabled(nullptr, true);  // nothing to do
}

TEST(TimedMessageTest, WindowFitsTheText) {
    const auto shortMessage =
        CreateTimedMessage(QStringLiteral("Invalid Login Attempt"), QStringLiteral("Wrong."));
    const auto longMessage = CreateTimedMessage(QStringLiteral("Invalid Login Attempt"),
                                                QStringLiteral("The password is wrong. ").repeated(20));
    EXPECT_EQ(shortMessage->windowTitle(), QStringLiteral("Invalid Login Attempt"));
    EXPECT_TRUE(shortMessage->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(shortMessage->windowFlags() & Qt::WindowSystemMenuHint);
    EXPECT_FALSE(shortMessage->windowFlags() & Qt::WindowCloseButtonHint);

    const int line = shortMessage->fontMetrics().height();
    for (const auto* dialog : {shortMessage.get(), longMessage.get()}) {
        const auto* label = dialog->findChild<QLabel*>(QStringLiteral("lblMessage"));
        ASSERT_TRUE(label);
        EXPECT_TRUE(label->wordWrap());
        EXPECT_EQ(label->geometry().topLeft(), QPoint(10, 10));
        EXPECT_EQ(label->width(), dialog->width() - 20);
        EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());  // fixed size
        EXPECT_EQ(dialog->height(), label->height() + 4 * line + 22);
        // The wrapped text fits in the label.
        EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    }
    EXPECT_EQ(shortMessage->findChild<QLabel*>()->height(), 3 * line);
    EXPECT_GT(longMessage->height(), shortMessage->height());
}

TEST(TimedMessageTest, ShowsAndClosesItsWindow) {
    ShowTimedMessage(QStringLiteral("Note"), QStringLiteral("Saved."), 0);
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_FALSE(window->isVisible());
}

TEST(SqlWaitCursorTest, ShowsTheWaitCursorWhileAGuardLives) {
    InstallSqlWaitCursor();
    {
        const TWaitCursor outer;
        {
            const TWaitCursor inner;
            ASSERT_TRUE(QApplication::overrideCursor());
            EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        }
        EXPECT_TRUE(QApplication::overrideCursor());
    }
    EXPECT_FALSE(QApplication::overrideCursor());
    TWaitCursor::Install({});
}

}  // namespace
