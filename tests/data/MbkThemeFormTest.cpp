// The themed window base: the message font held between 8 and 9 points, controls with a
// font of their own following the window's, and a new system font taken at once.

#include "data/ui/MbkThemeForm.h"

#include <QApplication>
#include <QLabel>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// Sets the application's font for as long as it lives.
class TApplicationFont {
public:
    explicit TApplicationFont(qreal points) : FSaved(QApplication::font()) {
        QFont font = FSaved;
        font.setPointSizeF(points);
        QApplication::setFont(font);
    }
    ~TApplicationFont() { QApplication::setFont(FSaved); }

private:
    QFont FSaved;
};

// A window laid out for 8 points with a heading in a font of its own.
struct TForm : TMbkThemeForm<QWidget> {
    TForm() {
        Heading = new QLabel(this);
        QFont large = Heading->font();
        large.setPointSizeF(18);
        large.setBold(true);
        Heading->setFont(large);
        Plain = new QLabel(this);
        Other = new QLabel(this);
        Other->setFont(QFont(QStringLiteral("Courier 10 Pitch"), 12));
        Tree = new QTreeView(this);
    }
    QLabel* Heading;
    QLabel* Plain;
    QLabel* Other;
    QTreeView* Tree;
};

TEST(ThemeFormTest, TheMessageFontIsHeldBetweenEightAndNinePoints) {
    const struct { qreal System, Form, Heading; } cases[] = {{11, 9, 19}, {7, 8, 18}, {8.5, 8.5, 18.5}};
    for (const auto& sizes : cases) {
        const TApplicationFont system(sizes.System);
        TForm form;
        form.ensurePolished();
        EXPECT_EQ(form.font().pointSizeF(), sizes.Form) << sizes.System;
        EXPECT_EQ(form.Plain->font().pointSizeF(), sizes.Form) << "a control without a font of its own";
        EXPECT_EQ(form.Heading->font().pointSizeF(), sizes.Heading) << "moved as much as the window's font";
        EXPECT_TRUE(form.Heading->font().bold());
        EXPECT_EQ(form.Other->font().pointSizeF(), 12) << "another face keeps its size";
        EXPECT_TRUE(form.Tree->testAttribute(Qt::WA_Hover));
    }
}

TEST(ThemeFormTest, ANewSystemFontIsTakenAtOnce) {
    TForm form;
    form.ensurePolished();
    const TApplicationFont system(7);
    QApplication::processEvents();
    EXPECT_EQ(form.font().pointSizeF(), 8);
}

TEST(ThemeFormTest, HoldsFontsGivenInPixels) {
    QFont pixels;
    pixels.setPixelSize(20);
    EXPECT_EQ(ClampedMessageFont(pixels).pixelSize(), 20);
}

}  // namespace
