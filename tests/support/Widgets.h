#pragma once
// What the GUI suites share: a widget's children by name, windows shown active, and modal
// dialogs answered from inside their event loop.

#include "data/QvErrors.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// The child of that name; fails the calling code with EQvError when there is none.
template <typename TWidget = QWidget>
TWidget* Child(const QObject& parent, const char* name) {
    auto* child = parent.findChild<TWidget*>(QLatin1String(name));
    if (!child)
        throw EQvError(QStringLiteral("No %1").arg(QLatin1String(name)));
    return child;
}

// Waits until the widget's window is the active one. Its platform window may be active a moment
// before QApplication takes it as the active window, which shortcuts and mnemonics follow; on a
// busy machine that moment lasts.
[[nodiscard]] inline bool WaitForActive(QWidget& widget) {
    return QTest::qWaitForWindowActive(&widget) &&
           QTest::qWaitFor([&widget] { return widget.isActiveWindow(); });
}

// Shows the window and waits until it is active: only then do its shortcuts work.
inline void ShowActive(QWidget& window) {
    window.show();
    window.activateWindow();
    ASSERT_TRUE(WaitForActive(window));
}

// Runs action on the modal dialog that is shown next (from inside its event loop), for as
// long as the answer lives; a dialog that an ASSERT of the action left open is closed.
[[nodiscard]] inline std::unique_ptr<QTimer> WhenModal(std::function<void(QWidget&)> action) {
    auto timer = std::make_unique<QTimer>();
    QTimer* watch = timer.get();
    QObject::connect(watch, &QTimer::timeout, watch, [watch, action = std::move(action)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        watch->stop();
        const QPointer<QWidget> shown(modal);
        action(*modal);
        // A failed ASSERT returns early: close the dialog so that the test ends instead of hanging.
        if (::testing::Test::HasFatalFailure() && shown && shown->isVisible()) {
            if (auto* dialog = qobject_cast<QDialog*>(shown.data()))
                dialog->reject();
            else
                shown->close();
        }
    });
    watch->start(10);
    return timer;
}
