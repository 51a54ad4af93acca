#include "search/RelativeDateRangeFilter.h"

#include "data/QvErrors.h"
#include "search/FilterText.h"

#include <initializer_list>

namespace {

using enum TDateDeltaUnit;
using enum TDateUnitBoundary;
using enum TFilterControl;

const QString PresetNotFoundText = QStringLiteral("Preset ID '%1' not found");
const QString RangePreset = QStringLiteral("Range");

// The day the state text writes for a base.
QDate StateDay(const QDateTime& base) {
    if (IsNoDateBase(base))
        return NoDateBase().date();
    if (IsTodayBase(base))
        return TodayBase().date();
    return base.date();
}

QDateTime BaseFromDay(const QDate& day) {
    const QDateTime base(day, QTime(0, 0));
    if (IsNoDateBase(base))
        return NoDateBase();
    if (IsTodayBase(base))
        return TodayBase();
    return IsOpenEndBase(base) ? OpenEndBase() : base;
}

template <typename TEnum>
TEnum EnumFromState(const QString& value, TEnum last) {
    const int ordinal = ParseStateInteger(value);
    if (ordinal < 0 || ordinal > static_cast<int>(last))
        throw EConvertError(QStringLiteral("'%1' is not a valid ordinal value").arg(value));
    return static_cast<TEnum>(ordinal);
}

QString EnumState(auto value) {
    return QString::number(static_cast<int>(value));
}

// The base a picker gives: its day, or no bound when it is empty.
QDateTime PickerBase(const IFilterDateControl& picker) {
    const QDate date = picker.Date();
    return date.isNull() ? NoDateBase() : QDateTime(date, QTime(0, 0));
}

QDate PickerDate(const QDateTime& base) {
    return IsNoDateBase(base) || IsTodayBase(base) ? QDate() : base.date();
}

// The presets that count on one side of the range, and the step of a click up for each.
struct TSpinStep {
    const char* PresetID;
    int StepUp;
};

int SpinStep(const QString& presetID, std::initializer_list<TSpinStep> steps, bool up) {
    for (const TSpinStep& step : steps) {
        if (presetID.compare(QLatin1String(step.PresetID), Qt::CaseInsensitive) == 0)
            return up ? step.StepUp : -step.StepUp;
    }
    return 0;
}

}  // namespace

// ---- TRelativeDateRangeFilter ----

TRelativeDateRangeFilter::TRelativeDateRangeFilter(const QString& fieldName)
    : TRelativeDateRangeFilter(fieldName, TRelativeDateRange()) {}

TRelativeDateRangeFilter::TRelativeDateRangeFilter(const QString& fieldName,
                                                   const TRelativeDateRange& defaultRelativeDateRange)
    : TValueFilter(fieldName, defaultRelativeDateRange), DefaultRelativeDateRange(defaultRelativeDateRange) {}

QString TRelativeDateRangeFilter::GetFilterStr() const {
    const TRelativeDate& from = RelativeDateRange().FromDate;
    const TRelativeDate& to = RelativeDateRange().ToDate;
    const bool openStart = IsNoDateBase(from.StartDate);
    if (openStart && IsNoDateBase(to.StartDate))
        return {};
    const QDateTime now = Now();
    QString comparison;
    if (openStart)
        comparison = QStringLiteral("<= ") + SqlDateTimeBound(to.CalculateDate(now));
    else if (IsOpenEndBase(to.StartDate))
        comparison = QStringLiteral(">= ") + SqlDateTimeBound(from.CalculateDate(now));
    else
        comparison = QStringLiteral("BETWEEN ") + SqlDateTimeBound(from.CalculateDate(now)) +
                     QStringLiteral(" AND ") + SqlDateTimeBound(to.CalculateDate(now));
    return ApplyNullOption(u'(' + FilterStrPrefix + FieldName() + u' ' + comparison + FilterStrSuffix + u')');
}

QString TRelativeDateRangeFilter::GetStateStr() const {
    QString state = TFilter::GetStateStr();
    for (const auto& [prefix, date] : {std::pair{QStringLiteral("From."), &RelativeDateRange().FromDate},
                                       std::pair{QStringLiteral("To."), &RelativeDateRange().ToDate}}) {
        state += StateEntry(prefix + QStringLiteral("StartDate"), StateDateText(StateDay(date->StartDate))) +
                 StateEntry(prefix + QStringLiteral("Delta"), QString::number(date->Delta)) +
                 StateEntry(prefix + QStringLiteral("DeltaUnit"), EnumState(date->DeltaUnit)) +
                 StateEntry(prefix + QStringLiteral("DateUnitBoundary"), EnumState(date->DateUnitBoundary));
    }
    return state + StateEntry(QStringLiteral("Description"), RelativeDateRange().Description);
}

bool TRelativeDateRangeFilter::ApplyStateValue(const QString& name, const QString& value) {
    if (TFilter::ApplyStateValue(name, value))
        return true;
    const QString key = name.toUpper();
    if (key == u"DESCRIPTION") {
        ValueField().Description = value;
        return true;
    }
    const bool from = key.startsWith(u"FROM.");
    if (!from && !key.startsWith(u"TO."))
        return false;
    TRelativeDate& date = from ? ValueField().FromDate : ValueField().ToDate;
    const QString field = key.mid(key.indexOf(u'.') + 1);
    if (field == u"STARTDATE")
        date.StartDate = BaseFromDay(ParseStateDate(value));
    else if (field == u"DELTA")
        date.Delta = ParseStateInteger(value);
    else if (field == u"DELTAUNIT")
        date.DeltaUnit = EnumFromState(value, duYear);
    else if (field == u"DATEUNITBOUNDARY")
        date.DateUnitBoundary = EnumFromState(value, ubNoTimeAdjustment);
    else
        return false;
    return true;
}

QString TRelativeDateRangeFilter::GetSummary() const {
    const TRelativeDateRange& range = RelativeDateRange();
    const QDateTime& from = range.FromDate.StartDate;
    const QDateTime& to = range.ToDate.StartDate;
    if (IsNoDateBase(from) && IsNoDateBase(to))
        return {};
    if (!IsTodayBase(from) && !IsTodayBase(to))
        return FormatSummaryLine(FormatDateSpan(from, to));
    if (!range.Description.isEmpty())
        return FormatSummaryLine(range.ExpandDescription(Now()));
    return FormatSummaryLine(range.FromDate.AsString() + QStringLiteral(" to ") +
                             range.ToDate.AsString().toLower());
}

QString TRelativeDateRangeFilter::GetDisplayText() const {
    const TRelativeDateRange& range = RelativeDateRange();
    if (IsNoDateBase(range.FromDate.StartDate) && IsNoDateBase(range.ToDate.StartDate))
        return {};
    const QDateTime now = Now();
    const QString span = FormatDateSpan(range.FromDate.CalculateDate(now), range.ToDate.CalculateDate(now));
    if (range.Description.isEmpty())
        return span;
    return range.ExpandDescription(now) + QStringLiteral(" (") + span + u')';
}

// ---- TRelativeDateRangeFilterUI ----

void TRelativeDateRangeFilterUI::BuildPresets() {
    const QDateTime none = NoDateBase();
    const QDateTime today = TodayBase();
    const QDateTime max = OpenEndBase();
    const QString previous = QStringLiteral("Previous [From.Delta.Neg] [From.DeltaUnit.ToLower](s)");
    const QString next = QStringLiteral("Next [To.Delta] [To.DeltaUnit.ToLower](s)");
    const QString overPast = QStringLiteral("Over [To.Delta.Neg] [To.DeltaUnit.ToLower](s) past");
    const QString overFuture = QStringLiteral("Over [From.Delta] [From.DeltaUnit.ToLower](s) future");
    const TFilterControlSet pickers = TFilterControlSet(fcShowFromDatePicker) | fcShowToDatePicker;
    const TFilterControlSet edit = fcShowCustomEdit;
    const TFilterControlSet fromSpin = edit | fcShowFromSpinButton;
    const TFilterControlSet toSpin = edit | fcShowToSpinButton;
    const auto preset = [](const char* id, const char* caption, bool radio, TRelativeDate from,
                           TRelativeDate to, const QString& description, TFilterControlSet controls) {
        return TRelativeDateRangePreset{QLatin1String(id),
                                        QLatin1String(caption),
                                        radio,
                                        {{std::move(from), std::move(to), description}, controls}};
    };
    // One whole day, week, month or year, delta units from today, described by its caption.
    const auto unit = [&](const char* id, const char* caption, bool radio, qint32 delta,
                          TDateDeltaUnit deltaUnit) {
        return preset(id, caption, radio, {today, delta, deltaUnit, ubStart},
                      {today, delta, deltaUnit, ubEnd}, QLatin1String(caption), edit);
    };
    FPresets = {
        preset("Range", "Range", true, {none, 0, duDay, ubStart}, {none, 0, duDay, ubEnd}, {}, pickers),
        preset("PreviousXDays", "Previous x days(s)", true, {today, -1, duDay, ubStart},
               {today, 0, duDay, ubEnd}, previous, fromSpin),
        preset("NextXDays", "Next x day(s)", true, {today, 0, duDay, ubStart}, {today, 1, duDay, ubEnd}, next,
               toSpin),
        preset("OverXDaysPast", "Over x day(s) past", false, {none, 0, duDay, ubStart},
               {today, -1, duDay, ubEnd}, overPast, toSpin),
        preset("OverXYearsPast", "Over x year(s) past", false, {none, 0, duYear, ubStart},
               {today, -1, duYear, ubCurrentDayEnd}, overPast, toSpin),
        preset("OverXDaysFuture", "Over x day(s) future", false, {today, 1, duDay, ubStart},
               {max, 0, duDay, ubEnd}, overFuture, fromSpin),
        preset("OverXYearsFuture", "Over x year(s) future", false, {today, 1, duYear, ubCurrentDayStart},
               {max, 0, duYear, ubEnd}, overFuture, fromSpin),
        unit("Today", "Today", true, 0, duDay),
        unit("Yesterday", "Yesterday", false, -1, duDay),
        unit("Tomorrow", "Tomorrow", false, 1, duDay),
        unit("ThisWeek", "This week", true, 0, duWeek),
        unit("ThisMonth", "This month", true, 0, duMonth),
        unit("ThisYear", "This year", true, 0, duYear),
        unit("LastWeek", "Last week", false, -1, duWeek),
        unit("LastMonth", "Last month", false, -1, duMonth),
        unit("LastYear", "Last year", false, -1, duYear),
    };
    DefaultPresetID = RangePreset;
    SetCurrentPresetID(RangePreset);
}

const TRelativeDateRangeFilterUISettings& TRelativeDateRangeFilterUI::Settings() const {
    return FCurrentPreset < 0 ? FDefaultSettings : FPresets[FCurrentPreset].Settings;
}

int TRelativeDateRangeFilterUI::IndexOfPreset(const QString& id) const {
    for (int i = 0; i < static_cast<int>(FPresets.size()); ++i) {
        if (FPresets[i].ID.compare(id, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void TRelativeDateRangeFilterUI::SetCurrentPresetID(const QString& id) {
    const int index = IndexOfPreset(id);
    if (index < 0)
        throw EQvError(PresetNotFoundText.arg(id));
    FCurrentPresetID = id;
    FCurrentPreset = index;
    ApplyControlSettings();
    if (LoadingState())
        return;
    SetRelativeDateRange(FPresets[index].Settings.InitialRelativeDateRange);
    UpdateControls();
}

void TRelativeDateRangeFilterUI::FromSpinClick(bool up) {
    Spin(&TRelativeDateRange::FromDate,
         SpinStep(FCurrentPresetID, {{"OverXDaysFuture", 1}, {"OverXYearsFuture", 1}, {"PreviousXDays", -1}},
                  up));
}

void TRelativeDateRangeFilterUI::ToSpinClick(bool up) {
    Spin(&TRelativeDateRange::ToDate,
         SpinStep(FCurrentPresetID, {{"OverXDaysPast", -1}, {"OverXYearsPast", -1}, {"NextXDays", 1}}, up));
}

void TRelativeDateRangeFilterUI::Spin(TRelativeDate TRelativeDateRange::*side, int step) {
    TRelativeDateRange range = RelativeDateRange();
    (range.*side).Delta += step;
    const QDateTime now = Now();
    if (range.ToDate.CalculateDate(now) <= range.FromDate.CalculateDate(now))
        return;
    SetRelativeDateRange(range);
    UpdateControls();
}

void TRelativeDateRangeFilterUI::SetEnabled(bool value) {
    TRelativeDateRangeFilter::SetEnabled(value);
    ApplyControlSettings();
}

QString TRelativeDateRangeFilterUI::GetStateStr() const {
    return TRelativeDateRangeFilter::GetStateStr() + StateEntry(QStringLiteral("PresetID"), FCurrentPresetID);
}

bool TRelativeDateRangeFilterUI::ApplyStateValue(const QString& name, const QString& value) {
    if (TRelativeDateRangeFilter::ApplyStateValue(name, value))
        return true;
    if (name.compare(u"PRESETID", Qt::CaseInsensitive) != 0)
        return false;
    if (!value.isEmpty())
        SetCurrentPresetID(value);
    return true;
}

void TRelativeDateRangeFilterUI::ResetValue() {
    TRelativeDateRangeFilter::ResetValue();
    if (!DefaultPresetID.isEmpty())
        SetCurrentPresetID(DefaultPresetID);
}

void TRelativeDateRangeFilterUI::ApplyControlSettings() {
    const bool enabled = GetEnabled();
    const auto show = [&](IFilterControl* control, TFilterControl member) {
        if (!control)
            return;
        control->SetVisible(Shows(member));
        control->SetEnabled(enabled && Shows(member));
    };
    if (FCustomEdit)
        FCustomEdit->SetReadOnly(true);
    show(FCustomEdit.get(), fcShowCustomEdit);
    show(FFromSpinButton.get(), fcShowFromSpinButton);
    show(FToSpinButton.get(), fcShowToSpinButton);
    show(FFromDatePicker.get(), fcShowFromDatePicker);
    show(FToDatePicker.get(), fcShowToDatePicker);
    if (FContainerControl)
        FContainerControl->SetEnabled(enabled);
}

void TRelativeDateRangeFilterUI::UpdateControls() {
    TRelativeDateRangeFilter::UpdateControls();
    ApplyControlSettings();
    if (FCustomEdit) {
        const QString text = GetDisplayText();
        FCustomEdit->SetText(text);
        FCustomEdit->SetHint(text);
    }
    if (FFromDatePicker && FToDatePicker) {
        FFromDatePicker->SetDate(PickerDate(RelativeDateRange().FromDate.StartDate));
        FToDatePicker->SetDate(PickerDate(RelativeDateRange().ToDate.StartDate));
    }
}

void TRelativeDateRangeFilterUI::UpdateFromControls() {
    TRelativeDateRangeFilter::UpdateFromControls();
    if (!FFromDatePicker || !FToDatePicker || !Shows(fcShowFromDatePicker) || !Shows(fcShowToDatePicker))
        return;
    QDateTime from = PickerBase(*FFromDatePicker);
    QDateTime to = PickerBase(*FToDatePicker);
    TRelativeDateRange range = RelativeDateRange();
    if (from > to) {
        // The side the user just changed wins; an emptied To empties the range.
        const bool fromChanged = from.date() != range.FromDate.StartDate.date();
        const bool toKept = to.date() == range.ToDate.StartDate.date();
        if (fromChanged || toKept)
            to = from;
        else
            from = to;
    }
    range.FromDate.StartDate = from;
    range.ToDate.StartDate = to;
    SetRelativeDateRange(range);
}
