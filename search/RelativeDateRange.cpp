#include "search/RelativeDateRange.h"

#include "data/SqlDateTime.h"
#include "search/FilterText.h"

#include <cstdlib>

namespace {

const QDate TodayBaseDay(1899, 12, 29);
const QDate OpenEndDay(9999, 12, 31);
const QTime EndOfDay(23, 59, 59, 999);

QDateTime StartOfDay(const QDate& day) {
    return WallClock(day, QTime(0, 0));
}

QDateTime EndOf(const QDate& day) {
    return WallClock(day, EndOfDay);
}

// The base moved by the delta in its unit.
QDateTime Moved(const QDateTime& base, qint32 delta, TDateDeltaUnit unit) {
    switch (unit) {
        case TDateDeltaUnit::duDay:
            return base.addDays(delta);
        case TDateDeltaUnit::duWeek:
            return base.addDays(7LL * delta);
        case TDateDeltaUnit::duMonth:
            return base.addMonths(delta);
        case TDateDeltaUnit::duYear:
            return base.addMonths(12 * delta);
    }
    return base;
}

// The first and last day of the unit that holds day.
std::pair<QDate, QDate> UnitSpan(const QDate& day, TDateDeltaUnit unit) {
    switch (unit) {
        case TDateDeltaUnit::duDay:
            return {day, day};
        case TDateDeltaUnit::duWeek: {
            // The Sunday before the ISO week's Monday to the Saturday before its Sunday: a
            // Sunday therefore falls in the span of the week before it.
            const QDate monday = day.addDays(1 - day.dayOfWeek());
            return {monday.addDays(-1), monday.addDays(5)};
        }
        case TDateDeltaUnit::duMonth:
            return {QDate(day.year(), day.month(), 1), QDate(day.year(), day.month(), day.daysInMonth())};
        case TDateDeltaUnit::duYear:
            return {QDate(day.year(), 1, 1), QDate(day.year(), 12, 31)};
    }
    return {day, day};
}

QString Replaced(QString text, const QString& token, const QString& value) {
    return text.replace(token, value, Qt::CaseInsensitive);
}

}  // namespace

QString UnitName(TDateDeltaUnit unit) {
    switch (unit) {
        case TDateDeltaUnit::duDay:
            return QStringLiteral("Day");
        case TDateDeltaUnit::duWeek:
            return QStringLiteral("Week");
        case TDateDeltaUnit::duMonth:
            return QStringLiteral("Month");
        case TDateDeltaUnit::duYear:
            return QStringLiteral("Year");
    }
    return {};
}

QString BoundaryName(TDateUnitBoundary boundary) {
    switch (boundary) {
        case TDateUnitBoundary::ubStart:
            return QStringLiteral("Start");
        case TDateUnitBoundary::ubEnd:
            return QStringLiteral("End");
        case TDateUnitBoundary::ubCurrentDayStart:
            return QStringLiteral("CurrentDayStart");
        case TDateUnitBoundary::ubCurrentDayEnd:
            return QStringLiteral("CurrentDayEnd");
        case TDateUnitBoundary::ubNoTimeAdjustment:
            return QStringLiteral("NoTimeAdjustment");
    }
    return {};
}

QDateTime NoDateBase() {
    return ZeroDateTime();
}

QDateTime TodayBase() {
    return QDateTime(TodayBaseDay, QTime(0, 0));
}

QDateTime OpenEndBase() {
    return QDateTime(OpenEndDay, EndOfDay);
}

bool IsNoDateBase(const QDateTime& base) {
    return !base.isValid() || base.date() == ZeroDateTime().date();
}

bool IsTodayBase(const QDateTime& base) {
    return base.isValid() && base.date() == TodayBaseDay;
}

bool IsOpenEndBase(const QDateTime& base) {
    return base.isValid() && base.date() >= OpenEndDay;
}

QDateTime TRelativeDate::CalculateDate(const QDateTime& now) const {
    const QDateTime base = IsTodayBase(StartDate) ? now : IsNoDateBase(StartDate) ? NoDateBase() : StartDate;
    const QDateTime moved = Moved(base, Delta, DeltaUnit);
    switch (DateUnitBoundary) {
        case TDateUnitBoundary::ubStart:
            return StartOfDay(UnitSpan(moved.date(), DeltaUnit).first);
        case TDateUnitBoundary::ubEnd:
            return EndOf(UnitSpan(moved.date(), DeltaUnit).second);
        case TDateUnitBoundary::ubCurrentDayStart:
            return StartOfDay(moved.date());
        case TDateUnitBoundary::ubCurrentDayEnd:
            return EndOf(moved.date());
        case TDateUnitBoundary::ubNoTimeAdjustment:
            return moved;
    }
    return moved;
}

QString TRelativeDate::AsString() const {
    const QString unit = UnitName(DeltaUnit).toLower();
    QString text = BoundaryName(DateUnitBoundary) + QStringLiteral(" of ");
    if (IsTodayBase(StartDate))
        text += QStringLiteral("current ") + unit;
    else
        text += unit + QStringLiteral(" of ") + ShortDateText(StartDate.date());
    if (Delta != 0)
        text += QStringLiteral(" + %1 %2%3")
                    .arg(Delta)
                    .arg(unit, std::abs(Delta) > 1 ? QStringLiteral("s") : QString());
    return text;
}

QString TRelativeDate::ExpandString(const QString& pattern, const QString& tokenPrefix,
                                    const QDateTime& now) const {
    const auto token = [&tokenPrefix](const char* name) {
        return u'[' + tokenPrefix + QLatin1String(name) + u']';
    };
    const QString unit = UnitName(DeltaUnit);
    const QString boundary = BoundaryName(DateUnitBoundary);
    QString text = Replaced(pattern, token("StartDate"), ShortDateText(StartDate.date()));
    text = Replaced(text, token("CalcDate"), ShortDateText(CalculateDate(now).date()));
    text = Replaced(text, token("Delta"), QString::number(Delta));
    text = Replaced(text, token("Delta.Abs"), QString::number(std::abs(Delta)));
    text = Replaced(text, token("Delta.Neg"), QString::number(-Delta));
    text = Replaced(text, token("DeltaUnit"), unit);
    text = Replaced(text, token("DeltaUnit.ToLower"), unit.toLower());
    text = Replaced(text, token("DeltaUnit.ToUpper"), unit.toUpper());
    text = Replaced(text, token("DateUnitBoundary"), boundary);
    text = Replaced(text, token("DateUnitBoundary.ToLower"), boundary.toLower());
    return Replaced(text, token("DateUnitBoundary.ToUpper"), boundary.toUpper());
}

QString TRelativeDateRange::ExpandDescription(const QDateTime& now) const {
    return ToDate.ExpandString(FromDate.ExpandString(Description, QStringLiteral("From."), now),
                               QStringLiteral("To."), now);
}

QString FormatDateSpan(const QDateTime& from, const QDateTime& to) {
    if (IsNoDateBase(from) && IsNoDateBase(to))
        return {};
    if (from <= NoDateBase())
        return QStringLiteral("Before ") + ShortDateText(to.date());
    if (IsOpenEndBase(to))
        return QStringLiteral("After ") + ShortDateText(from.date());
    if (from.date() == to.date())
        return ShortDateText(from.date());
    return ShortDateText(from.date()) + QStringLiteral(" to ") + ShortDateText(to.date());
}
