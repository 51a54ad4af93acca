// The date range control with real widgets: presets show their controls, spin buttons and
// pickers change the range, and the nullable editors stay empty until the user types.

#include "search/ui/FilterWidgets.h"
#include "search/ui/NullableEditors.h"
#include "search/ui/faRelativeDateRangeFilterControl.h"
#include "tests/support/QtPrinters.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class RelativeDateRangeControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        FFilter = FControl.CreateRelativeDateRangeFilter(
            QStringLiteral("DOB"), [] { return QDateTime(QDate(2024, 3, 8), QTime(9, 15)); });
        FFilter->SetEnabled(true);
        FControl.show();
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    bool Shown(const QWidget* widget) const { return widget->isVisibleTo(&FControl); }
    QAction* MenuItem(const QString& caption) const {
        for (QAction* item : FControl.PresetsMenu()->actions()) {
            if (item->text() == caption)
                return item;
        }
        return nullptr;
    }
    void PickDates(const QDate& from, const QDate& to) {
        FControl.FromDatePicker()->SetDate(from);
        FControl.ToDatePicker()->SetDate(to);
        Q_EMIT FControl.FromDatePicker()->CloseUp();
    }

    TfraRelativeDateRangeFilterControl FControl;
    std::unique_ptr<TRelativeDateRangeFilterUI> FFilter;
};

TEST_F(RelativeDateRangeControlTest, PresetsShowTheirControls) {
    const auto* toLabel = FControl.findChild<QLabel*>(QStringLiteral("ToLabel"));
    EXPECT_EQ(FControl.PresetsMenu()->actions().size(), 16);
    EXPECT_TRUE(Shown(FControl.FromDatePicker()) && Shown(FControl.ToDatePicker()) && Shown(toLabel));
    EXPECT_FALSE(Shown(FControl.CustomEdit()) || Shown(FControl.FromSpinButton()) ||
                 Shown(FControl.ToSpinButton()));
    EXPECT_EQ(FFilter->GetFilterStr(), QString());

    QSignalSpy changed(&FControl, &TfraRelativeDateRangeFilterControl::RangeChanged);
    MenuItem(QStringLiteral("Previous x days(s)"))->trigger();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(FFilter->CurrentPresetID(), QStringLiteral("PreviousXDays"));
    EXPECT_TRUE(Shown(FControl.CustomEdit()) && Shown(FControl.FromSpinButton()));
    EXPECT_FALSE(Shown(FControl.ToSpinButton()) || Shown(FControl.FromDatePicker()) || Shown(toLabel));
    EXPECT_TRUE(FControl.CustomEdit()->isReadOnly());
    EXPECT_EQ(FControl.CustomEdit()->text(), QStringLiteral("Previous 1 day(s) (3/7/2024 to 3/8/2024)"));

    const auto arrows = FControl.FromSpinButton()->findChildren<QToolButton*>();
    ASSERT_EQ(arrows.size(), 2);
    QTest::mouseClick(arrows.front(), Qt::LeftButton);
    EXPECT_EQ(FControl.CustomEdit()->text(), QStringLiteral("Previous 2 day(s) (3/6/2024 to 3/8/2024)"));
    EXPECT_EQ(FControl.CustomEdit()->toolTip(), FControl.CustomEdit()->text());
    FControl.FromSpinButton()->setFocus();
    QTest::keyClick(FControl.FromSpinButton(), Qt::Key_Down);
    EXPECT_EQ(FFilter->RelativeDateRange().FromDate.Delta, -1);

    // The menu marks the current preset among its radio items.
    Q_EMIT FControl.PresetsMenu()->aboutToShow();
    EXPECT_TRUE(MenuItem(QStringLiteral("Previous x days(s)"))->isChecked());
    EXPECT_FALSE(MenuItem(QStringLiteral("Range"))->isChecked());
    EXPECT_FALSE(MenuItem(QStringLiteral("Yesterday"))->isCheckable());

    MenuItem(QStringLiteral("Over x day(s) past"))->trigger();
    EXPECT_TRUE(Shown(FControl.ToSpinButton()));
    EXPECT_FALSE(Shown(FControl.FromSpinButton()));
    EXPECT_EQ(FControl.CustomEdit()->text(), QStringLiteral("Over 1 day(s) past (Before 3/7/2024)"));

    // A disabled filter disables the whole control, its menu button too.
    FFilter->SetEnabled(false);
    EXPECT_FALSE(FControl.MenuButton()->isEnabled());
    EXPECT_FALSE(FControl.CustomEdit()->isEnabled());
    FFilter->SetEnabled(true);
    EXPECT_TRUE(FControl.MenuButton()->isEnabled());
    EXPECT_TRUE(FControl.ToSpinButton()->isEnabled());
}

TEST_F(RelativeDateRangeControlTest, PickersKeepTheRangeInOrder) {
    const auto pickers = [this] {
        return std::pair{FControl.FromDatePicker()->Date(), FControl.ToDatePicker()->Date()};
    };
    PickDates(QDate(2024, 3, 1), QDate(2024, 3, 5));
    EXPECT_EQ(FFilter->GetFilterStr(),
              QStringLiteral("(DOB BETWEEN '2024-03-01T00:00:00.000' AND '2024-03-05T23:59:59.997')"));

    // The side the user changed wins.
    PickDates(QDate(2024, 3, 10), QDate(2024, 3, 5));
    EXPECT_EQ(pickers(), std::pair(QDate(2024, 3, 10), QDate(2024, 3, 10)));
    PickDates(QDate(2024, 3, 10), QDate(2024, 2, 28));
    EXPECT_EQ(pickers(), std::pair(QDate(2024, 2, 28), QDate(2024, 2, 28)));

    // Emptying To empties the range; an empty From leaves the start open.
    PickDates(QDate(2024, 2, 28), QDate());
    EXPECT_EQ(pickers(), std::pair(QDate(), QDate()));
    EXPECT_EQ(FFilter->GetFilterStr(), QString());
    PickDates(QDate(), QDate(2024, 3, 5));
    EXPECT_EQ(FFilter->GetFilterStr(), QStringLiteral("(DOB <= '2024-03-05T23:59:59.997')"));
    // A From date beside an empty To covers that one day.
    PickDates(QDate(2024, 3, 7), QDate());
    EXPECT_EQ(pickers(), std::pair(QDate(2024, 3, 7), QDate(2024, 3, 7)));
    // So does a From date whose To was empty already (a range read back from a saved search).
    TRelativeDateRange range = FFilter->RelativeDateRange();
    range.FromDate.StartDate = QDateTime(QDate(2024, 3, 9), QTime(0, 0));
    range.ToDate.StartDate = NoDateBase();
    FFilter->SetRelativeDateRange(range);
    FFilter->UpdateControls();
    ASSERT_EQ(pickers(), std::pair(QDate(2024, 3, 9), QDate()));
    Q_EMIT FControl.FromDatePicker()->CloseUp();
    EXPECT_EQ(pickers(), std::pair(QDate(2024, 3, 9), QDate(2024, 3, 9)));
    EXPECT_EQ(FFilter->GetFilterStr(),
              QStringLiteral("(DOB BETWEEN '2024-03-09T00:00:00.000' AND '2024-03-09T23:59:59.997')"));
}

TEST(NullableEditorsTest, EmptyUntilTheUserTypes) {
    TNullableDateEdit date;
    date.show();
    const auto dateControl = BindDateEdit(&date);
    EXPECT_TRUE(date.Date().isNull());
    EXPECT_TRUE(dateControl->Date().isNull());
    EXPECT_EQ(date.text().trimmed(), QString());
    date.setFocus();
    QTest::keyClick(&date, Qt::Key_1);
    EXPECT_TRUE(date.Date().isValid()) << "a digit starts from today";
    dateControl->SetDate(QDate(2024, 3, 8));
    EXPECT_EQ(date.Date(), QDate(2024, 3, 8));
    QSignalSpy closed(&date, &TNullableDateEdit::CloseUp);
    date.selectAll();
    QTest::keyClick(&date, Qt::Key_Delete);
    EXPECT_TRUE(date.Date().isNull());
    EXPECT_EQ(closed.count(), 1);

    TNullableSpinBox year;
    year.SetValueRange(1900, 2026);
    year.show();
    TStringFilter filter(QStringLiteral("Year"), QString());
    filter.SetCustomEdit(BindSpinBox(&year));
    filter.SetEnabled(true);
    filter.UpdateFromControls();
    EXPECT_EQ(filter.GetFilterStr(), QString()) << "an empty year adds no condition";
    year.setFocus();
    year.selectAll();
    QTest::keyClicks(&year, QStringLiteral("1999"));
    filter.UpdateFromControls();
    EXPECT_EQ(filter.GetFilterStr(), QStringLiteral("(Year = '1999')"));
    year.selectAll();
    QTest::keyClick(&year, Qt::Key_Backspace);
    EXPECT_FALSE(year.Value().has_value());
    filter.SetFieldString(QStringLiteral("2001"));
    filter.UpdateControls();
    EXPECT_EQ(year.Value(), 2001);
}

}  // namespace
