#pragma once
// The shared helpers that need widgets: enabling a tree of controls, the message window
// that closes by itself, and the SQL-wait cursor of the data layer's helpers.

#include <QString>

#include <functional>
#include <memory>

class IMessageUI;
class QAbstractButton;
class QAction;
class QDialog;
class QDialogButtonBox;
class QLineEdit;
class QWidget;

// Enables or disables the control and every control inside it, however deeply nested, so
// that enabling a container also brings back the children that were disabled one by one.
void SetControlsEnabled(QWidget* control, bool enabled);

// Makes the button run the action and follow its enabled state.
void BindButtonToAction(QAbstractButton* button, QAction* action);

// Moves the window to the middle of the primary screen.
void CenterOnScreen(QWidget* window);
// Shows the window and paints it now, for a caller that blocks the thread right afterwards.
void ShowAndPaint(QWidget& window);

// The dialog's row of buttons: one with acceptText (object name acceptName) that emits the
// box's accepted(), and "Cancel" (btnCancel), which rejects the dialog.
QDialogButtonBox* AcceptCancelButtons(QDialog* dialog, const QString& acceptText, const QString& acceptName);

// Makes the edit turn every letter typed or pasted into upper case.
void SetUpperCaseInput(QLineEdit* edit);

// Shows the text in a small window on top of everything for the given seconds, then closes
// it. The thread waits meanwhile: the message holds the user up before anything goes on.
void ShowTimedMessage(const QString& caption, const QString& text, int seconds);
// The window that ShowTimedMessage shows, not yet shown; its label is "lblMessage".
std::unique_ptr<QDialog> CreateTimedMessage(const QString& caption, const QString& text);

// Runs the handler of a button, key or timer, which Qt's event loop must not see fail: an
// expected error (EQvError) is shown as an error message, any other goes to ui.ShowError.
void RunGuarded(IMessageUI& ui, const std::function<void()>& handler);

// Makes the data layer's helpers show the wait cursor over the application while they wait.
void InstallSqlWaitCursor();
