#include "data/ui/MbkThemeForm.h"

#include <QApplication>
#include <QTreeView>

#include <algorithm>
#include <vector>

namespace {

constexpr qreal SmallestFormPoints = 8;
constexpr qreal LargestFormPoints = 9;

}  // namespace

QFont SystemMessageFont() {
    return QApplication::font("QMessageBox");
}

QFont ClampedMessageFont(QFont font) {
    // A font given in pixels has no point size to hold.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(std::clamp(font.pointSizeF(), SmallestFormPoints, LargestFormPoints));
    return font;
}

void ApplyFormFont(QWidget& window, const QFont& newFont) {
    const QFont oldFont = window.font();
    const qreal shift = newFont.pointSizeF() - oldFont.pointSizeF();
    const bool bothInPoints = newFont.pointSizeF() > 0 && oldFont.pointSizeF() > 0;
    // The controls are judged before the window's font changes, since a control follows
    // whatever part of the window's font it did not set itself.
    std::vector<std::pair<QWidget*, QFont>> own;
    for (QWidget* control : window.findChildren<QWidget*>()) {
        QFont font = control->font();
        if (!control->testAttribute(Qt::WA_SetFont) ||
            font.family().compare(oldFont.family(), Qt::CaseInsensitive) != 0)
            continue;
        font.setFamily(newFont.family());
        if (bothInPoints && font.pointSizeF() > 0)
            font.setPointSizeF(font.pointSizeF() + shift);
        own.emplace_back(control, font);
    }
    window.setFont(newFont);
    for (const auto& [control, font] : own)
        control->setFont(font);
}

void ApplyTreeViewTheme(QWidget& window) {
    for (QTreeView* tree : window.findChildren<QTreeView*>()) {
        tree->setAttribute(Qt::WA_Hover);
        tree->setMouseTracking(true);
        tree->setAllColumnsShowFocus(true);
    }
}

bool OtherWindowActive(const QWidget& window) {
    const QWidget* active = QApplication::activeWindow();
    return active && active != &window;
}
