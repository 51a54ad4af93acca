#pragma once
// The search filter model: every filter turns the value of a search control into one SQL
// condition on a column or expression; a list joins the conditions of its enabled filters,
// puts them with a row limit into the search dataset's statement and opens it. Filters and
// lists also write and read their state as one flat text (what saved searches store) and
// give a readable summary, one line per active filter.
//
// State text: per filter, entries "Name=value" separated by US (code 31); per list, every
// active filter as STX (code 2), its field name, US, its entries, ETX (code 3). A nested
// list's groups sit inside the outer ones, which protects their US characters.

#include "search/FilterControls.h"

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <memory>
#include <vector>

class TQvCustomMSQuery;

enum class TQvFilterType { ftGroup, ftFilter, ftSearch };
enum class TQvFilterNullOptions {
    fnoIgnoreNulls,
    fnoIsNull_Only,
    fnoIsNotNull_Only,
    fnoIsNull_Or,
    fnoIsNotNull_Or
};
enum class TQvFilterConjuction { fcAnd, fcOr };

class TSetofFilterType {
public:
    TSetofFilterType(std::initializer_list<TQvFilterType> types);
    bool Contains(TQvFilterType type) const { return (FBits & Bit(type)) != 0; }

private:
    static unsigned Bit(TQvFilterType type) { return 1U << static_cast<unsigned>(type); }
    unsigned FBits = 0;
};

using TGroupIndexes = std::vector<int>;

namespace FilterState {
inline constexpr QChar GroupStart = QChar(2);  // STX
inline constexpr QChar GroupEnd = QChar(3);    // ETX
inline constexpr QChar Separator = QChar(31);  // US
}  // namespace FilterState

class TFilter {
public:
    using TFilterEvent = std::function<void(TFilter&)>;

    explicit TFilter(const QString& fieldName);
    virtual ~TFilter() = default;
    TFilter(const TFilter&) = delete;
    TFilter& operator=(const TFilter&) = delete;

    // The column or SQL expression of the condition; also the filter's key in state texts.
    const QString& FieldName() const { return FFieldName; }
    // Also gives the filter this title when it has none.
    void SetFieldName(const QString& name);
    const QString& FieldTitle() const { return FFieldTitle; }
    // The title in the summary; the summary lines up every title set here in the process.
    void SetFieldTitle(const QString& title);
    // The longest title ever given through SetFieldTitle.
    static int LongestFieldTitle();

    virtual bool GetEnabled() const { return FEnabled; }
    virtual void SetEnabled(bool value);
    virtual bool GetModified() const { return FModified; }
    // false marks the current values clean: UndoChanges returns to them.
    virtual void SetModified(bool value);

    // The SQL condition, or empty when the filter adds none.
    virtual QString GetFilterStr() const = 0;
    virtual QString GetStateStr() const;
    // Applies a state text: every entry it names, in order.
    void SetStateStr(const QString& state);
    // Empty when the filter shows no line.
    virtual QString GetSummary() const = 0;
    virtual QString GetDisplayText() const { return {}; }

    virtual void UndoChanges();
    virtual void ResetValue() = 0;
    virtual void UpdateFromControls();
    virtual void UpdateControls();
    virtual void SetEnabledToDefault() { SetEnabled(DefaultEnabled); }
    virtual void SetGroupsEnabledToDefault(const TGroupIndexes& groupIndexes);
    virtual void SetEnabledCheckBoxToDefault(bool useDefault);

    const std::shared_ptr<IFilterCheckBox>& EnabledCheckBox() const { return FEnabledCheckBox; }
    void SetEnabledCheckBox(std::shared_ptr<IFilterCheckBox> checkBox) {
        FEnabledCheckBox = std::move(checkBox);
    }
    bool LoadingState() const { return FLoadingState; }

    TQvFilterType FilterType = TQvFilterType::ftFilter;
    TQvFilterNullOptions NullOption = TQvFilterNullOptions::fnoIgnoreNulls;
    TQvFilterConjuction Conjunction = TQvFilterConjuction::fcAnd;
    // The frames use the position of the filter's tab.
    int GroupIndex = 0;
    // A masked filter keeps its value when all values are reset.
    bool Mask = false;
    bool DefaultEnabled = true;
    // Set when a saved state named the filter or its check box was read; only then does
    // UpdateControls drive the check box.
    bool FilterInUse = false;
    // Text put before and after the condition inside its outer parentheses.
    QString FilterStrPrefix;
    QString FilterStrSuffix;
    TFilterEvent OnUpdateFromControls;
    TFilterEvent OnUpdateControls;

protected:
    // Applies one state entry; false when the name is not one of this filter's.
    virtual bool ApplyStateValue(const QString& name, const QString& value);
    // The condition with the null option applied.
    QString ApplyNullOption(const QString& condition) const;
    // The title padded to the longest title, ": " and text.
    QString FormatSummaryLine(const QString& text) const;
    // "name=value" preceded by the entry separator.
    static QString StateEntry(const QString& name, const QString& value);
    static QString StateEntry(const QString& name, bool value);
    void MarkModified() { FModified = true; }

    bool FOldEnabled = false;

private:
    bool FEnabled = false;
    QString FFieldName;
    std::shared_ptr<IFilterCheckBox> FEnabledCheckBox;
    bool FModified = false;
    QString FFieldTitle;
    bool FLoadingState = false;
};

// A filter on one value, which the clean mark remembers for UndoChanges.
template <typename TValue>
class TValueFilter : public TFilter {
public:
    void SetModified(bool value) override {
        if (!value)
            FOldValue = FValue;
        TFilter::SetModified(value);
    }
    void UndoChanges() override {
        FValue = FOldValue;
        TFilter::UndoChanges();
    }

protected:
    TValueFilter(const QString& fieldName, const TValue& value)
        : TFilter(fieldName), FValue(value), FOldValue(value) {}
    const TValue& Value() const { return FValue; }
    void SetValue(const TValue& value) {
        FValue = value;
        MarkModified();
    }
    // Changes the value without marking the filter modified.
    TValue& ValueField() { return FValue; }

private:
    TValue FValue;
    TValue FOldValue;
};

class TBooleanFilter : public TValueFilter<bool> {
public:
    TBooleanFilter(const QString& fieldName, bool defaultBoolean);

    bool FieldBoolean() const { return Value(); }
    void SetFieldBoolean(bool value) { SetValue(value); }
    bool DefaultBoolean = false;

    QString GetFilterStr() const override;
    QString GetStateStr() const override;
    QString GetSummary() const override;
    void ResetValue() override { SetFieldBoolean(DefaultBoolean); }

protected:
    bool ApplyStateValue(const QString& name, const QString& value) override;
};

class TStringFilter : public TValueFilter<QString> {
public:
    TStringFilter(const QString& fieldName, const QString& defaultString);

    const QString& FieldString() const { return Value(); }
    void SetFieldString(const QString& value) { SetValue(value); }
    // Whether the comparison goes by SOUNDEX: the soundex check box when one is bound.
    bool UseSoundex() const;
    // With a soundex check box bound, sets only the box (its handlers do not hear of it).
    void SetUseSoundex(bool value);
    const std::shared_ptr<IFilterCheckBox>& SoundexCheckBox() const { return FSoundexCheckBox; }
    void SetSoundexCheckBox(std::shared_ptr<IFilterCheckBox> checkBox) {
        FSoundexCheckBox = std::move(checkBox);
    }
    const std::shared_ptr<IFilterTextControl>& CustomEdit() const { return FCustomEdit; }
    void SetCustomEdit(std::shared_ptr<IFilterTextControl> edit);

    QString DefaultString;
    bool DefaultUseSoundex = false;
    // Equality (or IS NULL for an empty value); otherwise a prefix match with LIKE.
    bool ExactMatch = true;
    // The value holds several values separated by commas: an IN list.
    bool MultipleValues = false;
    // Chooses between the two conditions of an empty exact value.
    bool UseQuotes = true;
    // Read the control's value behind its text (a lookup's key, a combo box's mapped value).
    bool UseLookupValue = false;
    // Shown in the summary when no edit is bound.
    QString DisplayValue;
    // A LIKE pattern in which every "[VALUE]" stands for the value.
    QString FormatMask;
    // Whether the filter may enable, disable and fill its edit (false where filters share one).
    bool CanSetControlProperties = true;
    bool ExcludeIfEmpty = true;

    void SetEnabled(bool value) override;
    QString GetFilterStr() const override;
    QString GetStateStr() const override;
    QString GetSummary() const override;
    QString GetDisplayText() const override;
    void ResetValue() override;
    void UpdateFromControls() override;
    void UpdateControls() override;

protected:
    bool ApplyStateValue(const QString& name, const QString& value) override;

private:
    bool FUseSoundex = false;
    bool FOldUseSoundex = false;
    std::shared_ptr<IFilterCheckBox> FSoundexCheckBox;
    std::shared_ptr<IFilterTextControl> FCustomEdit;
};

class TBaseFilterList;
class TSubQueryFilterList;

// A condition "field = ANY (sub-query)", the sub-query's condition joined from its own filters.
class TSubQueryFilter : public TFilter {
public:
    explicit TSubQueryFilter(const QString& fieldName);
    ~TSubQueryFilter() override;

    TSubQueryFilterList& SubQueryFilterList() const { return *FSubQueryFilterList; }

    // Enabled while any filter of the sub-list is; enabling gives them their defaults.
    bool GetEnabled() const override;
    void SetEnabled(bool value) override;
    // The sub-list's filters are marked, undone and reset with the filter.
    bool GetModified() const override;
    void SetModified(bool value) override;
    void UndoChanges() override;
    QString GetFilterStr() const override;
    QString GetStateStr() const override;
    QString GetSummary() const override;
    void ResetValue() override;
    void UpdateFromControls() override;
    void UpdateControls() override;
    void SetGroupsEnabledToDefault(const TGroupIndexes& groupIndexes) override;
    void SetEnabledCheckBoxToDefault(bool useDefault) override;

protected:
    bool ApplyStateValue(const QString& name, const QString& value) override;

private:
    std::unique_ptr<TSubQueryFilterList> FSubQueryFilterList;
};

// Rows whose period from FromFieldName to ToFieldName holds the date; a missing start
// counts as the earliest date, a missing end as today.
class TDateWithinFilter : public TValueFilter<QDateTime> {
public:
    // The date starts as the clock's current date and time.
    TDateWithinFilter(const QString& fromFieldName, const QString& toFieldName,
                      const TClock& clock = SystemClock());

    // A null date adds no condition.
    const QDateTime& FieldDate() const { return Value(); }
    void SetFieldDate(const QDateTime& value) { SetValue(value); }
    const QString& FromFieldName() const { return FieldName(); }
    QString ToFieldName;
    QDateTime DefaultDate;
    const std::shared_ptr<IFilterDateControl>& DatePicker() const { return FDatePicker; }
    // The picker takes the filter's enabled state.
    void SetDatePicker(std::shared_ptr<IFilterDateControl> picker);

    void SetEnabled(bool value) override;
    QString GetFilterStr() const override;
    QString GetStateStr() const override;
    QString GetSummary() const override;
    void ResetValue() override { SetFieldDate(DefaultDate); }
    void UpdateFromControls() override;
    void UpdateControls() override;

protected:
    bool ApplyStateValue(const QString& name, const QString& value) override;

private:
    std::shared_ptr<IFilterDateControl> FDatePicker;
};

// An owning list of filters.
class TBaseFilterList {
public:
    TBaseFilterList() = default;
    virtual ~TBaseFilterList();
    TBaseFilterList(const TBaseFilterList&) = delete;
    TBaseFilterList& operator=(const TBaseFilterList&) = delete;

    int Count() const { return static_cast<int>(FItems.size()); }
    TFilter* Items(int index) const { return FItems.at(index).get(); }
    // Takes the filter; answers it, typed as given.
    template <typename TFilterClass>
    TFilterClass* Add(std::unique_ptr<TFilterClass> filter) {
        TFilterClass* added = filter.get();
        FItems.push_back(std::move(filter));
        return added;
    }
    template <typename TFilterClass>
    TFilterClass* Insert(int index, std::unique_ptr<TFilterClass> filter) {
        TFilterClass* added = filter.get();
        FItems.insert(FItems.begin() + index, std::move(filter));
        return added;
    }
    int IndexOf(const TFilter* filter) const;
    // Frees the filter.
    void Remove(const TFilter* filter);
    // The first filter with that field name, compared without regard to case; null when none.
    TFilter* FindByFieldName(const QString& fieldName) const;

    // The joined condition of the enabled filters.
    virtual QString GetFilterStr() const;
    QString GetStateStr() const;
    // Resets the values of every filter, then applies the filter states the text names.
    void SetStateStr(const QString& state);
    QString GetSummary() const;
    bool GetModified() const;
    void SetModified(bool value);
    // Whether any filter is enabled; setting enables or disables them all.
    bool GetEnabled() const;
    void SetEnabled(bool value);
    // Whether any enabled filter is of one of the types.
    bool IsFiltered(const TSetofFilterType& filterTypes) const;
    void ResetAllValues(const TSetofFilterType& filterTypes);
    void UndoAllChanges();
    void UpdateAllFromControls();
    void UpdateAllControls();
    bool GetGroupsEnabled(const TGroupIndexes& groupIndexes) const;
    void SetGroupsEnabled(const TGroupIndexes& groupIndexes, bool value);
    void SetGroupsEnabledToDefault(const TGroupIndexes& groupIndexes);
    void ResetGroupsValues(const TGroupIndexes& groupIndexes);
    // Sets every bound enable check box, without its handlers hearing of it, to its filter's
    // default, or unchecks it.
    void SetAllEnabledCheckBoxToDefault(bool useDefault);
    void SetAllEnabledToDefault();
    // The longest title among the enabled filters.
    int MaxFieldTitleWidth() const;
    bool UpdatingControls() const { return FUpdatingControls; }
    bool UpdatingFromControls() const { return FUpdatingFromControls; }

private:
    // Calls action for every filter, unless the list is already updating in either direction.
    template <typename TAction>
    void UpdateGuarded(bool& flag, TAction action);
    static bool InGroups(const TFilter& filter, const TGroupIndexes& groupIndexes);

    std::vector<std::unique_ptr<TFilter>> FItems;
    bool FUpdatingControls = false;
    bool FUpdatingFromControls = false;
};

// The filters of a search frame, applied to its search dataset.
class TFilterList : public TBaseFilterList {
public:
    // The search dataset (not owned). Its statement holds a line "WHERE"; the line after it
    // takes the condition.
    TQvCustomMSQuery* DataSet = nullptr;
    QString EntireDataSetCondition = QStringLiteral("1 = 1");
    QString EmptyDataSetCondition = QStringLiteral("1 = 2");
    // Rows the search returns at most; 0 or less for all.
    int ResultsLimit = 1000;

    // The joined condition, or EntireDataSetCondition when the filters add none.
    QString GetFilterStr() const override;
    // Writes the condition and the row limit into the dataset's statement and opens it.
    void ApplyFilter();
    // Opens the dataset with EmptyDataSetCondition: its columns and no rows.
    void OpenEmptyDataSet();

private:
    void OpenWithCondition(const QString& condition, bool applyLimit);
};

// The filters of a sub-query: FinalSQL is its statement with the joined condition in place of &Where.
class TSubQueryFilterList : public TBaseFilterList {
public:
    QStringList SQL;
    // Empty when the filters add no condition.
    QString FinalSQL() const;
};

// The first line of a statement with its TOP reworked for limit: a line starting with SELECT
// gets TOP limit when it has no TOP; with a limit of 0 or less a TOP is removed.
QString WithResultsLimit(const QString& firstLine, int limit);
