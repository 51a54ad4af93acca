// Relative dates and ranges: the presets on fixed days (a Sunday, the end of a month, a leap
// year, the change of year), their text forms, the spin buttons and the state text.

#include "data/QvErrors.h"
#include "search/RelativeDateRangeFilter.h"
#include "tests/support/QtPrinters.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

using enum TDateDeltaUnit;
using enum TDateUnitBoundary;

QDateTime At(int year, int month, int day, int hour = 10, int minute = 30) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute));
}

// The DOB filter with the presets, today fixed.
std::unique_ptr<TRelativeDateRangeFilterUI> DobFilter(const QDateTime& now) {
    auto filter = std::make_unique<TRelativeDateRangeFilterUI>(QStringLiteral("DOB"));
    filter->Clock = [now] { return now; };
    filter->BuildPresets();
    filter->SetEnabled(true);
    return filter;
}

class RelativeDateTest : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

TEST_F(RelativeDateTest, PresetsOnEdgeDays) {
    const struct {
        const char* Preset;
        QDateTime Now;
        QString Condition;
    } cases[] = {
        {"PreviousXDays", At(2024, 3, 8), "BETWEEN '2024-03-07T00:00:00.000' AND '2024-03-08T23:59:59.997'"},
        {"NextXDays", At(2024, 12, 31), "BETWEEN '2024-12-31T00:00:00.000' AND '2025-01-01T23:59:59.997'"},
        {"OverXDaysPast", At(2024, 3, 8), "<= '2024-03-07T23:59:59.997'"},
        {"OverXYearsPast", At(2024, 2, 29), "<= '2023-02-28T23:59:59.997'"},
        {"OverXDaysFuture", At(2024, 3, 8), ">= '2024-03-09T00:00:00.000'"},
        {"OverXYearsFuture", At(2024, 2, 29), ">= '2025-02-28T00:00:00.000'"},
        {"Today", At(2024, 3, 8, 23, 59), "BETWEEN '2024-03-08T00:00:00.000' AND '2024-03-08T23:59:59.997'"},
        {"Yesterday", At(2025, 1, 1, 0, 0),
         "BETWEEN '2024-12-31T00:00:00.000' AND '2024-12-31T23:59:59.997'"},
        {"Tomorrow", At(2024, 2, 28), "BETWEEN '2024-02-29T00:00:00.000' AND '2024-02-29T23:59:59.997'"},
        // Weeks run from Sunday to Saturday around the ISO week; a Sunday belongs to the span
        // of the week before it.
        {"ThisWeek", At(2024, 3, 6), "BETWEEN '2024-03-03T00:00:00.000' AND '2024-03-09T23:59:59.997'"},
        {"ThisWeek", At(2024, 3, 10), "BETWEEN '2024-03-03T00:00:00.000' AND '2024-03-09T23:59:59.997'"},
        {"ThisWeek", At(2024, 3, 9), "BETWEEN '2024-03-03T00:00:00.000' AND '2024-03-09T23:59:59.997'"},
        {"LastWeek", At(2024, 3, 10), "BETWEEN '2024-02-25T00:00:00.000' AND '2024-03-02T23:59:59.997'"},
        {"LastWeek", At(2025, 1, 2), "BETWEEN '2024-12-22T00:00:00.000' AND '2024-12-28T23:59:59.997'"},
        {"ThisMonth", At(2024, 2, 10), "BETWEEN '2024-02-01T00:00:00.000' AND '2024-02-29T23:59:59.997'"},
        {"LastMonth", At(2024, 3, 31), "BETWEEN '2024-02-01T00:00:00.000' AND '2024-02-29T23:59:59.997'"},
        {"LastMonth", At(2025, 1, 15), "BETWEEN '2024-12-01T00:00:00.000' AND '2024-12-31T23:59:59.997'"},
        {"ThisYear", At(2024, 12, 31), "BETWEEN '2024-01-01T00:00:00.000' AND '2024-12-31T23:59:59.997'"},
        {"LastYear", At(2025, 1, 1), "BETWEEN '2024-01-01T00:00:00.000' AND '2024-12-31T23:59:59.997'"},
        {"Range", At(2024, 3, 8), ""},
    };
    for (const auto& c : cases) {
        const auto filter = DobFilter(c.Now);
        filter->SetCurrentPresetID(QLatin1String(c.Preset));
        const QString expected =
            c.Condition.isEmpty() ? QString() : QStringLiteral("(DOB %1)").arg(c.Condition);
        EXPECT_EQ(filter->GetFilterStr(), expected) << c.Preset << " on " << c.Now.toString().toStdString();
    }
}

TEST_F(RelativeDateTest, TextForms) {
    const QDateTime now = At(2024, 3, 8);
    const TRelativeDate weekAgo(TodayBase(), -7, duDay, ubStart);
    EXPECT_EQ(weekAgo.AsString(), QStringLiteral("Start of current day + -7 days"));
    EXPECT_EQ(TRelativeDate(QDateTime(QDate(2024, 3, 1), QTime(0, 0)), 1, duMonth, ubEnd).AsString(),
              QStringLiteral("End of month of 3/1/2024 + 1 month"));
    EXPECT_EQ(weekAgo.ExpandString(
                  QStringLiteral("[x.delta.NEG] [X.DeltaUnit.ToUpper]s from [x.CalcDate] ([X.Delta]/"
                                 "[X.Delta.Abs], [X.DateUnitBoundary.ToLower])"),
                  QStringLiteral("X."), now),
              QStringLiteral("7 DAYs from 3/1/2024 (-7/7, start)"));

    const auto filter = DobFilter(now);
    filter->SetCurrentPresetID(QStringLiteral("previousxdays"));
    filter->FromSpinClick(true);
    filter->FromSpinClick(true);
    filter->FromSpinClick(true);
    filter->FromSpinClick(true);
    filter->FromSpinClick(true);
    filter->FromSpinClick(true);
    EXPECT_EQ(filter->GetDisplayText(), QStringLiteral("Previous 7 day(s) (3/1/2024 to 3/8/2024)"));
    filter->SetFieldTitle(QStringLiteral("Date of Birth"));
    EXPECT_TRUE(filter->GetSummary().endsWith(QStringLiteral(": Previous 7 day(s)")));

    filter->SetCurrentPresetID(QStringLiteral("OverXYearsPast"));
    EXPECT_TRUE(filter->GetSummary().endsWith(QStringLiteral(": Over 1 year(s) past")));
    EXPECT_EQ(filter->GetDisplayText(), QStringLiteral("Over 1 year(s) past (Before 3/8/2023)"));
    filter->SetCurrentPresetID(QStringLiteral("OverXDaysFuture"));
    EXPECT_EQ(filter->GetDisplayText(), QStringLiteral("Over 1 day(s) future (After 3/9/2024)"));
    filter->SetCurrentPresetID(QStringLiteral("Today"));
    EXPECT_EQ(filter->GetDisplayText(), QStringLiteral("Today (3/8/2024)"));

    // Without a description the summary spells the dates out; a fixed range shows its days.
    TRelativeDateRange range = filter->RelativeDateRange();
    range.Description.clear();
    filter->SetRelativeDateRange(range);
    EXPECT_TRUE(
        filter->GetSummary().endsWith(QStringLiteral(": Start of current day to end of current day")));
    filter->SetRelativeDateRange({{QDateTime(QDate(2024, 3, 1), QTime(0, 0)), 0, duDay, ubStart},
                                  {QDateTime(QDate(2024, 3, 5), QTime(0, 0)), 0, duDay, ubEnd}});
    EXPECT_TRUE(filter->GetSummary().endsWith(QStringLiteral(": 3/1/2024 to 3/5/2024")));
    filter->SetRelativeDateRange({{}, {QDateTime(QDate(2024, 3, 5), QTime(0, 0)), 0, duDay, ubEnd}});
    EXPECT_TRUE(filter->GetSummary().endsWith(QStringLiteral(": Before 3/5/2024")));
    EXPECT_EQ(filter->GetFilterStr(), QStringLiteral("(DOB <= '2024-03-05T23:59:59.997')"));
}

TEST_F(RelativeDateTest, SpinButtonsNeverEmptyTheRange) {
    const auto filter = DobFilter(At(2024, 3, 8));
    filter->SetCurrentPresetID(QStringLiteral("PreviousXDays"));
    filter->FromSpinClick(true);
    EXPECT_EQ(filter->RelativeDateRange().FromDate.Delta, -2);
    EXPECT_TRUE(filter->GetFilterStr().contains(QStringLiteral("BETWEEN '2024-03-06T00:00:00.000'")));
    filter->FromSpinClick(false);
    filter->FromSpinClick(false);
    EXPECT_EQ(filter->RelativeDateRange().FromDate.Delta, 0) << "today alone is still a span";
    filter->FromSpinClick(false);
    EXPECT_EQ(filter->RelativeDateRange().FromDate.Delta, 0) << "tomorrow to today is refused";
    filter->ToSpinClick(true);
    EXPECT_EQ(filter->RelativeDateRange().ToDate.Delta, 0) << "the To spin does nothing for this preset";

    filter->SetCurrentPresetID(QStringLiteral("NextXDays"));
    filter->ToSpinClick(true);
    EXPECT_EQ(filter->RelativeDateRange().ToDate.Delta, 2);
    filter->SetCurrentPresetID(QStringLiteral("OverXYearsPast"));
    filter->ToSpinClick(true);
    EXPECT_EQ(filter->GetFilterStr(), QStringLiteral("(DOB <= '2022-03-08T23:59:59.997')"));
    filter->SetCurrentPresetID(QStringLiteral("OverXDaysFuture"));
    filter->FromSpinClick(true);
    EXPECT_EQ(filter->GetFilterStr(), QStringLiteral("(DOB >= '2024-03-10T00:00:00.000')"));
}

TEST_F(RelativeDateTest, StateTextKeepsThePresetAndReadsBack) {
    const auto saved = DobFilter(At(2024, 3, 8));
    saved->SetCurrentPresetID(QStringLiteral("OverXDaysFuture"));
    saved->FromSpinClick(true);
    const QString state = saved->GetStateStr();
    const QChar US = FilterState::Separator;
    EXPECT_EQ(state, QStringList({"Enabled=1", "From.StartDate=1899-12-29", "From.Delta=2",
                                  "From.DeltaUnit=0", "From.DateUnitBoundary=0", "To.StartDate=9999-12-31",
                                  "To.Delta=0", "To.DeltaUnit=0", "To.DateUnitBoundary=1",
                                  "Description=Over [From.Delta] [From.DeltaUnit.ToLower](s) future",
                                  "PresetID=OverXDaysFuture"})
                         .join(US));

    const auto restored = DobFilter(At(2024, 3, 8));
    restored->SetModified(false);
    restored->SetStateStr(state);
    EXPECT_EQ(restored->CurrentPresetID(), QStringLiteral("OverXDaysFuture"));
    EXPECT_EQ(restored->RelativeDateRange(), saved->RelativeDateRange());
    EXPECT_EQ(restored->GetFilterStr(), QStringLiteral("(DOB >= '2024-03-10T00:00:00.000')"));

    // The older form writes dates as the user's short date; a fixed range reads back.
    const auto older = DobFilter(At(2024, 3, 8));
    older->SetStateStr(QStringList({"from.startdate=3/1/2024", "To.StartDate=03/05/2024",
                                    "To.DateUnitBoundary=1", "PresetID=Range"})
                           .join(US));
    EXPECT_EQ(older->GetFilterStr(),
              QStringLiteral("(DOB BETWEEN '2024-03-01T00:00:00.000' AND '2024-03-05T23:59:59.997')"));

    const auto bad = DobFilter(At(2024, 3, 8));
    try {
        bad->SetStateStr(QStringLiteral("PresetID=Bogus"));
        FAIL() << "an unknown preset";
    } catch (const EQvError& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Preset ID 'Bogus' not found"));
    }
    EXPECT_THROW(bad->SetStateStr(QStringLiteral("To.DeltaUnit=9")), EConvertError);
    EXPECT_THROW(bad->SetStateStr(QStringLiteral("From.Delta=x")), EConvertError);

    // Resetting returns to the default preset's empty range.
    bad->SetCurrentPresetID(QStringLiteral("ThisYear"));
    bad->ResetValue();
    EXPECT_EQ(bad->CurrentPresetID(), QStringLiteral("Range"));
    EXPECT_EQ(bad->GetFilterStr(), QString());
}

}  // namespace
