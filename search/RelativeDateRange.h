#pragma once
// Dates relative to today and ranges of them: "the start of the day seven days ago", "the end
// of last month", with their arithmetic and their text forms.

#include <QDateTime>
#include <QString>

enum class TDateDeltaUnit : quint8 { duDay, duWeek, duMonth, duYear };
enum class TDateUnitBoundary : quint8 {
    ubStart,
    ubEnd,
    ubCurrentDayStart,
    ubCurrentDayEnd,
    ubNoTimeAdjustment
};

// "Day", "Week", ...; "Start", "End", "CurrentDayStart", ...
QString UnitName(TDateDeltaUnit unit);
QString BoundaryName(TDateUnitBoundary boundary);

// The bases that are no date: no bound on this side, today (the clock's current date and
// time), open towards the future. They are the dates the state text writes for them.
QDateTime NoDateBase();   // 30 Dec 1899
QDateTime TodayBase();    // 29 Dec 1899
QDateTime OpenEndBase();  // 31 Dec 9999, 23:59:59.999
// A base is told by its day, so that one read back without its time is still the same.
bool IsNoDateBase(const QDateTime& base);
bool IsTodayBase(const QDateTime& base);
bool IsOpenEndBase(const QDateTime& base);

struct TRelativeDate {
    TRelativeDate() = default;
    TRelativeDate(QDateTime startDate, qint32 delta, TDateDeltaUnit deltaUnit,
                  TDateUnitBoundary dateUnitBoundary)
        : StartDate(std::move(startDate)),
          Delta(delta),
          DeltaUnit(deltaUnit),
          DateUnitBoundary(dateUnitBoundary) {}

    QDateTime StartDate = NoDateBase();
    qint32 Delta = 0;  // units added to the base; negative goes back
    TDateDeltaUnit DeltaUnit = TDateDeltaUnit::duDay;
    TDateUnitBoundary DateUnitBoundary = TDateUnitBoundary::ubStart;

    // The base (now for today) moved by Delta units and placed at the boundary of its unit.
    // Weeks run from Sunday to Saturday.
    QDateTime CalculateDate(const QDateTime& now) const;
    // "Start of current day + -7 days", "End of month of 3/1/2024".
    QString AsString() const;
    // The pattern with every token "[" + tokenPrefix + name + "]" replaced (names in any case):
    // StartDate, CalcDate, Delta, Delta.Abs, Delta.Neg, DeltaUnit and DateUnitBoundary, the
    // last two also with .ToLower and .ToUpper.
    QString ExpandString(const QString& pattern, const QString& tokenPrefix, const QDateTime& now) const;

    bool operator==(const TRelativeDate&) const = default;
};

struct TRelativeDateRange {
    TRelativeDateRange() = default;
    TRelativeDateRange(TRelativeDate fromDate, TRelativeDate toDate, QString description = {})
        : FromDate(std::move(fromDate)), ToDate(std::move(toDate)), Description(std::move(description)) {}

    TRelativeDate FromDate;
    TRelativeDate ToDate{NoDateBase(), 0, TDateDeltaUnit::duDay, TDateUnitBoundary::ubEnd};
    QString Description;  // may hold tokens of From. and To.

    // The description with the tokens of From. and then of To. replaced.
    QString ExpandDescription(const QDateTime& now) const;

    bool operator==(const TRelativeDateRange&) const = default;
};

// Two moments as the user reads them: "Before to", "After from", one day, or "from to to";
// empty when both are no date.
QString FormatDateSpan(const QDateTime& from, const QDateTime& to);
