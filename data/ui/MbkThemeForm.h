#pragma once
// The base of every window of the program. Windows are laid out for an 8-point font; once
// built, a window takes the system's message font, held between 8 and 9 points so that the
// designed sizes still fit, and its controls with a font of their own follow by the same
// step. Tree views get the themed look. Both are done again when the system's font or theme
// changes.
//
// The base is a template over the Qt window class (QWidget, QDialog, QMainWindow), so that
// every kind of window shares it: TfrmAbout : public TMbkThemeForm<QDialog>.

#include <QEvent>
#include <QFont>
#include <QWidget>

// The size a window's controls are laid out for.
inline constexpr qreal DesignFontPointSize = 8;

// The system's message font.
QFont SystemMessageFont();
// The font with its size held between 8 and 9 points.
QFont ClampedMessageFont(QFont font);
// Makes newFont the window's font. A control with a font of its own in the window's old face
// takes the new face, and its size moves by as much as the window's did.
void ApplyFormFont(QWidget& window, const QFont& newFont);
// Gives every tree view of the window the themed look: hot tracking and whole rows.
void ApplyTreeViewTheme(QWidget& window);
// Whether a window of the program other than this one is active.
bool OtherWindowActive(const QWidget& window);

template <typename TWindow>
class TMbkThemeForm : public TWindow {
public:
    explicit TMbkThemeForm(QWidget* parent = nullptr, Qt::WindowFlags flags = {}) : TWindow(parent, flags) {
        QFont design = this->font();
        design.setPointSizeF(DesignFontPointSize);
        this->setFont(design);
    }

    virtual void UpdateTheme() { ApplyTreeViewTheme(*this); }
    virtual void UpdateFormFont() { ApplyFormFont(*this, ClampedMessageFont(SystemMessageFont())); }
    void ThemeChange() { UpdateTheme(); }

protected:
    bool event(QEvent* event) override {
        switch (event->type()) {
            case QEvent::Polish:  // built, not yet shown
                UpdateTheme();
                UpdateFormFont();
                break;
            case QEvent::ApplicationFontChange:
                UpdateFormFont();
                break;
            case QEvent::ThemeChange:
                UpdateTheme();
                break;
            default:
                break;
        }
        return TWindow::event(event);
    }
};

// A window that can appear before the main window is active (the splash, the login
// dialogs): it stands in the taskbar on its own and comes to the front when shown, so that
// it is never left hidden behind other programs' windows while the program starts.
template <typename TWindow>
class TMbkStartupForm : public TMbkThemeForm<TWindow> {
public:
    using TMbkThemeForm<TWindow>::TMbkThemeForm;

protected:
    void showEvent(QShowEvent* event) override {
        TMbkThemeForm<TWindow>::showEvent(event);
        if (!OtherWindowActive(*this)) {
            this->raise();
            this->activateWindow();
        }
    }
};
