#pragma once
// The filter of a date column by a range that is fixed (between two dates) or relative to
// today (the previous seven days, this month, more than a year ago), and its control-aware
// form with presets, which the date range control shows.

#include "search/RelativeDateRange.h"
#include "search/utFilter.h"

#include <QFlags>

#include <vector>

class TRelativeDateRangeFilter : public TValueFilter<TRelativeDateRange> {
public:
    // No bound on either side: the filter adds no condition.
    explicit TRelativeDateRangeFilter(const QString& fieldName);
    TRelativeDateRangeFilter(const QString& fieldName, const TRelativeDateRange& defaultRelativeDateRange);

    const TRelativeDateRange& RelativeDateRange() const { return Value(); }
    void SetRelativeDateRange(const TRelativeDateRange& range) { SetValue(range); }
    TRelativeDateRange DefaultRelativeDateRange;
    // Today for the relative dates.
    TClock Clock = SystemClock();

    // "field BETWEEN from AND to", "field >= from" (open end) or "field <= to" (open start).
    QString GetFilterStr() const override;
    QString GetStateStr() const override;
    QString GetSummary() const override;
    // The span, after the expanded description when there is one: "Previous 7 day(s) (3/1/2024 to 3/8/2024)".
    QString GetDisplayText() const override;
    void ResetValue() override { SetRelativeDateRange(DefaultRelativeDateRange); }

protected:
    // State entries are written into the range as they stand, without marking the filter modified.
    bool ApplyStateValue(const QString& name, const QString& value) override;
    QDateTime Now() const { return Clock(); }
};

enum class TFilterControl {
    fcShowCustomEdit = 1,
    fcShowFromSpinButton = 2,
    fcShowToSpinButton = 4,
    fcShowFromDatePicker = 8,
    fcShowToDatePicker = 16,
};
using TFilterControlSet = QFlags<TFilterControl>;

// What a preset starts with and which controls it shows.
struct TRelativeDateRangeFilterUISettings {
    TRelativeDateRange InitialRelativeDateRange;
    TFilterControlSet Controls;
};

struct TRelativeDateRangePreset {
    QString ID;
    QString Caption;  // of its menu item
    bool RadioItem = false;
    TRelativeDateRangeFilterUISettings Settings;
};

class TRelativeDateRangeFilterUI : public TRelativeDateRangeFilter {
public:
    using TRelativeDateRangeFilter::TRelativeDateRangeFilter;

    // The controls; each setter shows the controls as the current preset wants them.
    void SetCustomEdit(std::shared_ptr<IFilterTextControl> edit) { Rebind(FCustomEdit, std::move(edit)); }
    void SetFromSpinButton(std::shared_ptr<IFilterControl> button) {
        Rebind(FFromSpinButton, std::move(button));
    }
    void SetToSpinButton(std::shared_ptr<IFilterControl> button) { Rebind(FToSpinButton, std::move(button)); }
    void SetFromDatePicker(std::shared_ptr<IFilterDateControl> picker) {
        Rebind(FFromDatePicker, std::move(picker));
    }
    void SetToDatePicker(std::shared_ptr<IFilterDateControl> picker) {
        Rebind(FToDatePicker, std::move(picker));
    }
    // Enabled and disabled, with everything inside it, with the filter.
    void SetContainerControl(std::shared_ptr<IFilterControl> container) {
        Rebind(FContainerControl, std::move(container));
    }

    // The standard presets, "Range" the default and current one.
    void BuildPresets();
    const std::vector<TRelativeDateRangePreset>& Presets() const { return FPresets; }
    // The current preset's settings; with no preset set, none.
    const TRelativeDateRangeFilterUISettings& Settings() const;
    const QString& CurrentPresetID() const { return FCurrentPresetID; }
    // Makes the preset current (IDs compare without regard to case); outside a state restore
    // the range becomes the preset's. An unknown ID fails with EQvError.
    void SetCurrentPresetID(const QString& id);
    QString DefaultPresetID;

    // The spin buttons: one unit more or less on the side the current preset counts on. A
    // click that would leave the range empty or inverted does nothing.
    void FromSpinClick(bool up);
    void ToSpinClick(bool up);

    void SetEnabled(bool value) override;
    QString GetStateStr() const override;
    void ResetValue() override;
    void UpdateFromControls() override;
    void UpdateControls() override;

protected:
    bool ApplyStateValue(const QString& name, const QString& value) override;

private:
    template <typename TControl>
    void Rebind(std::shared_ptr<TControl>& member, std::shared_ptr<TControl> control) {
        member = std::move(control);
        ApplyControlSettings();
    }
    void ApplyControlSettings();
    bool Shows(TFilterControl control) const { return Settings().Controls.testFlag(control); }
    // The position of the preset in Presets; -1 when there is none.
    int IndexOfPreset(const QString& id) const;
    // Takes the range with side's delta moved by step, when its end still lies after its start.
    void Spin(TRelativeDate TRelativeDateRange::*side, int step);

    std::shared_ptr<IFilterTextControl> FCustomEdit;
    std::shared_ptr<IFilterControl> FFromSpinButton;
    std::shared_ptr<IFilterControl> FToSpinButton;
    std::shared_ptr<IFilterDateControl> FFromDatePicker;
    std::shared_ptr<IFilterDateControl> FToDatePicker;
    std::shared_ptr<IFilterControl> FContainerControl;
    TRelativeDateRangeFilterUISettings FDefaultSettings;
    int FCurrentPreset = -1;
    QString FCurrentPresetID;
    std::vector<TRelativeDateRangePreset> FPresets;
};
