#include "search/utFilter.h"

#include "data/QvErrors.h"
#include "data/QvMSAccess.h"
#include "data/SqlDateTime.h"
#include "data/SqlText.h"
#include "data/SqlTypes.h"
#include "search/FilterText.h"

#include <QScopeGuard>

#include <algorithm>

namespace {

// The longest title given through SetFieldTitle in this process; every summary pads to it.
int LongestTitle = 0;

const QString NoStatementText =
    QStringLiteral("The search statement has no line WHERE followed by the line of the condition.");
const QString NoDataSetText = QStringLiteral("The search has no dataset.");
// The group number before the first filter of a list.
constexpr int NoGroup = -9999;

QString Bit(bool value) {
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// The pieces of text between separators that lie outside every STX/ETX group.
QStringList SplitAtTopLevel(const QString& text) {
    QStringList pieces;
    QString piece;
    int depth = 0;
    for (const QChar c : text) {
        if (c == FilterState::GroupStart)
            ++depth;
        else if (c == FilterState::GroupEnd)
            depth = std::max(0, depth - 1);
        if (c == FilterState::Separator && depth == 0) {
            pieces.append(piece);
            piece.clear();
        } else {
            piece.append(c);
        }
    }
    pieces.append(piece);
    return pieces;
}

// The texts of the outermost STX/ETX groups; characters outside any group are dropped.
QStringList TopLevelGroups(const QString& text) {
    QStringList groups;
    QString group;
    int depth = 0;
    for (const QChar c : text) {
        if (c == FilterState::GroupStart) {
            if (depth++ == 0) {
                group.clear();
                continue;
            }
        } else if (c == FilterState::GroupEnd) {
            if (depth == 0)
                continue;
            if (--depth == 0) {
                groups.append(group);
                continue;
            }
        }
        if (depth > 0)
            group.append(c);
    }
    return groups;
}

QDateTime DateFromState(const QString& value) {
    const QDate date = ParseStateDate(value);
    return date == ZeroDateTime().date() ? QDateTime() : QDateTime(date, QTime(0, 0));
}

}  // namespace

TSetofFilterType::TSetofFilterType(std::initializer_list<TQvFilterType> types) {
    for (const TQvFilterType type : types)
        FBits |= Bit(type);
}

// ---- TFilter ----

TFilter::TFilter(const QString& fieldName) : FFieldName(fieldName), FFieldTitle(fieldName) {}

void TFilter::SetFieldName(const QString& name) {
    FFieldName = name;
    if (FFieldTitle.isEmpty())
        FFieldTitle = name;
}

void TFilter::SetFieldTitle(const QString& title) {
    FFieldTitle = title;
    LongestTitle = std::max(LongestTitle, static_cast<int>(title.size()));
}

int TFilter::LongestFieldTitle() {
    return LongestTitle;
}

void TFilter::SetEnabled(bool value) {
    FEnabled = value;
    MarkModified();
}

void TFilter::SetModified(bool value) {
    FModified = value;
    if (!value)
        FOldEnabled = GetEnabled();
}

QString TFilter::GetStateStr() const {
    return QStringLiteral("Enabled=") + Bit(GetEnabled());
}

void TFilter::SetStateStr(const QString& state) {
    FLoadingState = true;
    const auto loaded = qScopeGuard([this] { FLoadingState = false; });
    for (const QString& piece : SplitAtTopLevel(state)) {
        if (piece.isEmpty())
            continue;
        const qsizetype equals = piece.indexOf(u'=');
        if (equals < 0)
            ApplyStateValue(piece, {});
        else
            ApplyStateValue(piece.left(equals), piece.mid(equals + 1));
    }
}

bool TFilter::ApplyStateValue(const QString& name, const QString& value) {
    if (name.compare(u"ENABLED", Qt::CaseInsensitive) != 0)
        return false;
    SetEnabled(TextToBoolean(value));
    return true;
}

void TFilter::UndoChanges() {
    SetEnabled(FOldEnabled);
    FModified = false;
}

void TFilter::UpdateFromControls() {
    if (OnUpdateFromControls)
        OnUpdateFromControls(*this);
    if (FEnabledCheckBox) {
        SetEnabled(FEnabledCheckBox->Checked());
        FilterInUse = GetEnabled();
    }
}

void TFilter::UpdateControls() {
    if (OnUpdateControls)
        OnUpdateControls(*this);
    if (FEnabledCheckBox && FilterInUse)
        FEnabledCheckBox->SetChecked(GetEnabled(), true);
}

void TFilter::SetGroupsEnabledToDefault(const TGroupIndexes& groupIndexes) {
    if (std::find(groupIndexes.begin(), groupIndexes.end(), GroupIndex) != groupIndexes.end())
        SetEnabledToDefault();
}

void TFilter::SetEnabledCheckBoxToDefault(bool useDefault) {
    if (FEnabledCheckBox)
        FEnabledCheckBox->SetChecked(useDefault && DefaultEnabled, false);
}

QString TFilter::ApplyNullOption(const QString& condition) const {
    switch (NullOption) {
        case TQvFilterNullOptions::fnoIgnoreNulls:
            return condition;
        case TQvFilterNullOptions::fnoIsNull_Only:
            return u'(' + FFieldName + QStringLiteral(" IS NULL)");
        case TQvFilterNullOptions::fnoIsNotNull_Only:
            return u'(' + FFieldName + QStringLiteral(" IS NOT NULL)");
        case TQvFilterNullOptions::fnoIsNull_Or:
            return u'(' + condition + QStringLiteral(" OR (") + FFieldName + QStringLiteral(" IS NULL))");
        case TQvFilterNullOptions::fnoIsNotNull_Or:
            return u'(' + condition + QStringLiteral(" OR (") + FFieldName + QStringLiteral(" IS NOT NULL))");
    }
    return condition;
}

QString TFilter::FormatSummaryLine(const QString& text) const {
    const int blanks = std::max(0, LongestTitle - static_cast<int>(FFieldTitle.size()) + 2);
    return FFieldTitle + QString(blanks, u' ') + QStringLiteral(": ") + text;
}

QString TFilter::StateEntry(const QString& name, const QString& value) {
    return FilterState::Separator + name + u'=' + value;
}

QString TFilter::StateEntry(const QString& name, bool value) {
    return StateEntry(name, Bit(value));
}

// ---- TBooleanFilter ----

TBooleanFilter::TBooleanFilter(const QString& fieldName, bool defaultBoolean)
    : TValueFilter(fieldName, defaultBoolean), DefaultBoolean(defaultBoolean) {}

QString TBooleanFilter::GetFilterStr() const {
    return ApplyNullOption(u'(' + FilterStrPrefix + FieldName() + QStringLiteral(" = ") +
                           Bit(FieldBoolean()) + FilterStrSuffix + u')');
}

QString TBooleanFilter::GetStateStr() const {
    return TFilter::GetStateStr() + StateEntry(QStringLiteral("FieldBoolean"), FieldBoolean());
}

QString TBooleanFilter::GetSummary() const {
    return FormatSummaryLine(FieldBoolean() ? QStringLiteral("Yes") : QStringLiteral("No"));
}

bool TBooleanFilter::ApplyStateValue(const QString& name, const QString& value) {
    if (TFilter::ApplyStateValue(name, value))
        return true;
    if (name.compare(u"FIELDBOOLEAN", Qt::CaseInsensitive) != 0)
        return false;
    SetFieldBoolean(TextToBoolean(value));
    return true;
}

// ---- TStringFilter ----

TStringFilter::TStringFilter(const QString& fieldName, const QString& defaultString)
    : TValueFilter(fieldName, defaultString), DefaultString(defaultString) {}

bool TStringFilter::UseSoundex() const {
    return FSoundexCheckBox ? FSoundexCheckBox->Checked() : FUseSoundex;
}

void TStringFilter::SetUseSoundex(bool value) {
    if (FSoundexCheckBox)
        FSoundexCheckBox->SetChecked(value, false);
    else
        FUseSoundex = value;
    MarkModified();
}

void TStringFilter::SetCustomEdit(std::shared_ptr<IFilterTextControl> edit) {
    FCustomEdit = std::move(edit);
    if (FCustomEdit && CanSetControlProperties)
        FCustomEdit->SetEnabled(GetEnabled());
}

void TStringFilter::SetEnabled(bool value) {
    TFilter::SetEnabled(value);
    if (FCustomEdit && CanSetControlProperties)
        FCustomEdit->SetEnabled(value);
}

QString TStringFilter::GetFilterStr() const {
    const QString& value = FieldString();
    const QString& field = FieldName();
    if (value.isEmpty() && (ExcludeIfEmpty || !ExactMatch))
        return {};
    QString condition;
    if (!FormatMask.isEmpty()) {
        condition = field + QStringLiteral(" LIKE ") + SqlLikeMask(FormatMask, value);
    } else if (MultipleValues) {
        QStringList values;
        for (const QString& item : value.split(u','))
            values.append(QuotedUnicodeStr(item.trimmed()));
        condition = field + QStringLiteral(" IN (") + values.join(QStringLiteral(", ")) + u')';
    } else {
        const bool soundex = UseSoundex();
        if (value.isEmpty() && soundex)
            condition =
                u'(' + field + QStringLiteral(" LIKE '%') OR (") + field + QStringLiteral(" IS NULL)");
        else if (value.isEmpty() && UseQuotes)
            condition = u'(' + field + QStringLiteral(" = '') or (") + field + QStringLiteral(" IS NULL)");
        else if (value.isEmpty())
            condition = field + QStringLiteral(" IS NULL");
        else if (soundex)
            condition = QStringLiteral("SOUNDEX(") + field + QStringLiteral(") = SOUNDEX(") +
                        QuotedUnicodeStr(value) + u')';
        else if (!ExactMatch)
            condition = field + QStringLiteral(" LIKE ") + SqlLikePattern(value, QStringLiteral("%"));
        else
            condition = field + QStringLiteral(" = ") + QuotedUnicodeStr(value);
        condition = ApplyNullOption(condition);
    }
    return u'(' + FilterStrPrefix + condition + FilterStrSuffix + u')';
}

QString TStringFilter::GetStateStr() const {
    return TFilter::GetStateStr() + StateEntry(QStringLiteral("FieldString"), FieldString()) +
           StateEntry(QStringLiteral("UseSoundex"), UseSoundex());
}

QString TStringFilter::GetSummary() const {
    if (FieldString().isEmpty() && (ExcludeIfEmpty || !ExactMatch))
        return {};
    return FormatSummaryLine(GetDisplayText() + (UseSoundex() ? QStringLiteral(" (soundex)") : QString()));
}

QString TStringFilter::GetDisplayText() const {
    return FCustomEdit ? FCustomEdit->Text() : DisplayValue;
}

void TStringFilter::ResetValue() {
    SetFieldString(DefaultString);
    SetUseSoundex(DefaultUseSoundex);
}

void TStringFilter::UpdateFromControls() {
    TFilter::UpdateFromControls();
    if (FCustomEdit)
        SetFieldString(UseLookupValue ? FCustomEdit->Value() : FCustomEdit->Text());
}

void TStringFilter::UpdateControls() {
    TFilter::UpdateControls();
    if (!FCustomEdit || !CanSetControlProperties)
        return;
    if (UseLookupValue)
        FCustomEdit->SetValue(FieldString());
    else
        FCustomEdit->SetText(FieldString());
}

bool TStringFilter::ApplyStateValue(const QString& name, const QString& value) {
    if (TFilter::ApplyStateValue(name, value))
        return true;
    if (name.compare(u"FIELDSTRING", Qt::CaseInsensitive) == 0)
        SetFieldString(value);
    else if (name.compare(u"USESOUNDEX", Qt::CaseInsensitive) == 0)
        SetUseSoundex(TextToBoolean(value));
    else
        return false;
    return true;
}

// ---- TSubQueryFilter ----

TSubQueryFilter::TSubQueryFilter(const QString& fieldName)
    : TFilter(fieldName), FSubQueryFilterList(std::make_unique<TSubQueryFilterList>()) {}

TSubQueryFilter::~TSubQueryFilter() = default;

bool TSubQueryFilter::GetEnabled() const {
    return FSubQueryFilterList->GetEnabled();
}

void TSubQueryFilter::SetEnabled(bool value) {
    TFilter::SetEnabled(value);
    if (value)
        FSubQueryFilterList->SetAllEnabledToDefault();
    else
        FSubQueryFilterList->SetEnabled(false);
}

bool TSubQueryFilter::GetModified() const {
    return TFilter::GetModified() || FSubQueryFilterList->GetModified();
}

void TSubQueryFilter::SetModified(bool value) {
    TFilter::SetModified(value);
    FSubQueryFilterList->SetModified(value);
}

void TSubQueryFilter::UndoChanges() {
    TFilter::UndoChanges();
    FSubQueryFilterList->UndoAllChanges();
}

QString TSubQueryFilter::GetFilterStr() const {
    const QString finalSql = FSubQueryFilterList->FinalSQL();
    if (finalSql.isEmpty())
        return {};
    return u'(' + FilterStrPrefix + FieldName() + QStringLiteral(" = ANY (") + finalSql + u')' +
           FilterStrSuffix + u')';
}

QString TSubQueryFilter::GetStateStr() const {
    return TFilter::GetStateStr() +
           StateEntry(QStringLiteral("SubQueryFilterList"), FSubQueryFilterList->GetStateStr());
}

QString TSubQueryFilter::GetSummary() const {
    return FSubQueryFilterList->GetSummary();
}

void TSubQueryFilter::ResetValue() {
    FSubQueryFilterList->ResetAllValues({TQvFilterType::ftFilter});
}

void TSubQueryFilter::UpdateFromControls() {
    TFilter::UpdateFromControls();
    FSubQueryFilterList->UpdateAllFromControls();
}

void TSubQueryFilter::UpdateControls() {
    TFilter::UpdateControls();
    FSubQueryFilterList->UpdateAllControls();
}

void TSubQueryFilter::SetGroupsEnabledToDefault(const TGroupIndexes& groupIndexes) {
    TFilter::SetGroupsEnabledToDefault(groupIndexes);
    for (int i = 0; i < FSubQueryFilterList->Count(); ++i)
        FSubQueryFilterList->Items(i)->SetGroupsEnabledToDefault(groupIndexes);
}

void TSubQueryFilter::SetEnabledCheckBoxToDefault(bool useDefault) {
    TFilter::SetEnabledCheckBoxToDefault(useDefault);
    FSubQueryFilterList->SetAllEnabledCheckBoxToDefault(useDefault);
}

bool TSubQueryFilter::ApplyStateValue(const QString& name, const QString& value) {
    if (TFilter::ApplyStateValue(name, value))
        return true;
    if (name.compare(u"SUBQUERYFILTERLIST", Qt::CaseInsensitive) != 0)
        return false;
    FSubQueryFilterList->SetStateStr(value);
    return true;
}

// ---- TDateWithinFilter ----

TDateWithinFilter::TDateWithinFilter(const QString& fromFieldName, const QString& toFieldName,
                                     const TClock& clock)
    : TValueFilter(fromFieldName, clock()), ToFieldName(toFieldName), DefaultDate(FieldDate()) {}

void TDateWithinFilter::SetDatePicker(std::shared_ptr<IFilterDateControl> picker) {
    FDatePicker = std::move(picker);
    if (FDatePicker)
        FDatePicker->SetEnabled(GetEnabled());
}

void TDateWithinFilter::SetEnabled(bool value) {
    TFilter::SetEnabled(value);
    if (FDatePicker)
        FDatePicker->SetEnabled(value);
}

QString TDateWithinFilter::GetFilterStr() const {
    if (FieldDate().isNull())
        return {};
    const QString date = SqlDateTimeBound(QDateTime(FieldDate().date(), QTime(0, 0)));
    return u'(' + FilterStrPrefix + QStringLiteral("CFG.dbo.JustTheDate(IsNull([") + FieldName() +
           QStringLiteral("], 0)) <= CFG.dbo.JustTheDate(") + date +
           QStringLiteral(") AND CFG.dbo.JustTheDate(IsNull([") + ToFieldName +
           QStringLiteral("], GetDate()) + 1) > CFG.dbo.JustTheDate(") + date + u')' + FilterStrSuffix + u')';
}

QString TDateWithinFilter::GetStateStr() const {
    const QDate date = FieldDate().isNull() ? ZeroDateTime().date() : FieldDate().date();
    return TFilter::GetStateStr() + StateEntry(QStringLiteral("FieldDate"), StateDateText(date));
}

QString TDateWithinFilter::GetSummary() const {
    return FieldDate().isNull() ? QString() : FormatSummaryLine(ShortDateText(FieldDate().date()));
}

void TDateWithinFilter::UpdateFromControls() {
    TFilter::UpdateFromControls();
    if (!FDatePicker)
        return;
    const QDate date = FDatePicker->Date();
    SetFieldDate(date.isNull() ? QDateTime() : QDateTime(date, QTime(0, 0)));
}

void TDateWithinFilter::UpdateControls() {
    TFilter::UpdateControls();
    if (FDatePicker)
        FDatePicker->SetDate(FieldDate().date());
}

bool TDateWithinFilter::ApplyStateValue(const QString& name, const QString& value) {
    if (TFilter::ApplyStateValue(name, value))
        return true;
    if (name.compare(u"FIELDDATE", Qt::CaseInsensitive) != 0)
        return false;
    SetFieldDate(DateFromState(value));
    return true;
}

// ---- TBaseFilterList ----

TBaseFilterList::~TBaseFilterList() = default;

int TBaseFilterList::IndexOf(const TFilter* filter) const {
    for (int i = 0; i < Count(); ++i) {
        if (FItems[i].get() == filter)
            return i;
    }
    return -1;
}

void TBaseFilterList::Remove(const TFilter* filter) {
    const int index = IndexOf(filter);
    if (index >= 0)
        FItems.erase(FItems.begin() + index);
}

TFilter* TBaseFilterList::FindByFieldName(const QString& fieldName) const {
    for (const auto& filter : FItems) {
        if (filter->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return filter.get();
    }
    return nullptr;
}

QString TBaseFilterList::GetFilterStr() const {
    QString text;
    int previousGroup = NoGroup;
    for (int i = 0; i < Count(); ++i) {
        const TFilter& filter = *FItems[i];
        if (!filter.GetEnabled())
            continue;
        const QString condition = filter.GetFilterStr();
        if (condition.isEmpty())
            continue;
        QString closing;
        QString opening;
        if (filter.GroupIndex != previousGroup) {
            opening = QStringLiteral("(");
            if (!text.isEmpty())
                closing = QStringLiteral(")");
        }
        QString join;
        if (!text.isEmpty()) {
            const bool orJoin = (i == 1 && FItems[0]->Conjunction == TQvFilterConjuction::fcOr) ||
                                filter.Conjunction == TQvFilterConjuction::fcOr;
            join = orJoin ? QStringLiteral(" OR ") : QStringLiteral(" AND ");
        }
        text += closing + join + opening + condition;
        previousGroup = filter.GroupIndex;
    }
    if (!text.isEmpty())
        text += u')';
    return text;
}

QString TBaseFilterList::GetStateStr() const {
    QString state;
    for (const auto& filter : FItems) {
        if (filter->GetEnabled() && !filter->GetFilterStr().isEmpty())
            state += FilterState::GroupStart + filter->FieldName() + FilterState::Separator +
                     filter->GetStateStr() + FilterState::GroupEnd;
    }
    return state;
}

void TBaseFilterList::SetStateStr(const QString& state) {
    const QStringList groups = TopLevelGroups(state);
    ResetAllValues({TQvFilterType::ftFilter});
    for (const QString& group : groups) {
        const qsizetype separator = group.indexOf(FilterState::Separator);
        TFilter* filter = FindByFieldName(separator < 0 ? group : group.left(separator));
        if (!filter)
            continue;
        filter->FilterInUse = true;
        filter->SetStateStr(separator < 0 ? QString() : group.mid(separator + 1));
    }
}

QString TBaseFilterList::GetSummary() const {
    QStringList lines;
    for (const auto& filter : FItems) {
        if (!filter->GetEnabled())
            continue;
        const QString summary = filter->GetSummary();
        if (!summary.isEmpty())
            lines.append(summary);
    }
    return lines.join(QStringLiteral("\r\n"));
}

bool TBaseFilterList::GetModified() const {
    return std::any_of(FItems.begin(), FItems.end(),
                       [](const auto& filter) { return filter->GetModified(); });
}

void TBaseFilterList::SetModified(bool value) {
    for (const auto& filter : FItems)
        filter->SetModified(value);
}

bool TBaseFilterList::GetEnabled() const {
    return std::any_of(FItems.begin(), FItems.end(), [](const auto& filter) { return filter->GetEnabled(); });
}

void TBaseFilterList::SetEnabled(bool value) {
    for (const auto& filter : FItems)
        filter->SetEnabled(value);
}

bool TBaseFilterList::IsFiltered(const TSetofFilterType& filterTypes) const {
    return std::any_of(FItems.begin(), FItems.end(), [&](const auto& filter) {
        return filter->GetEnabled() && filterTypes.Contains(filter->FilterType);
    });
}

void TBaseFilterList::ResetAllValues(const TSetofFilterType& filterTypes) {
    for (const auto& filter : FItems) {
        if (!filterTypes.Contains(filter->FilterType) || filter->Mask)
            continue;
        filter->ResetValue();
        filter->FilterInUse = false;
    }
}

void TBaseFilterList::UndoAllChanges() {
    for (const auto& filter : FItems)
        filter->UndoChanges();
}

template <typename TAction>
void TBaseFilterList::UpdateGuarded(bool& flag, TAction action) {
    // A check box that a filter sets fires its handler, which would update the list again.
    if (FUpdatingControls || FUpdatingFromControls)
        return;
    flag = true;
    const auto done = qScopeGuard([&flag] { flag = false; });
    for (const auto& filter : FItems)
        action(*filter);
}

void TBaseFilterList::UpdateAllFromControls() {
    UpdateGuarded(FUpdatingFromControls, [](TFilter& filter) { filter.UpdateFromControls(); });
}

void TBaseFilterList::UpdateAllControls() {
    UpdateGuarded(FUpdatingControls, [](TFilter& filter) { filter.UpdateControls(); });
}

bool TBaseFilterList::InGroups(const TFilter& filter, const TGroupIndexes& groupIndexes) {
    return std::find(groupIndexes.begin(), groupIndexes.end(), filter.GroupIndex) != groupIndexes.end();
}

bool TBaseFilterList::GetGroupsEnabled(const TGroupIndexes& groupIndexes) const {
    return std::any_of(FItems.begin(), FItems.end(), [&](const auto& filter) {
        return InGroups(*filter, groupIndexes) && filter->GetEnabled();
    });
}

void TBaseFilterList::SetGroupsEnabled(const TGroupIndexes& groupIndexes, bool value) {
    for (const auto& filter : FItems) {
        if (InGroups(*filter, groupIndexes))
            filter->SetEnabled(value);
    }
}

void TBaseFilterList::SetGroupsEnabledToDefault(const TGroupIndexes& groupIndexes) {
    for (const auto& filter : FItems)
        filter->SetGroupsEnabledToDefault(groupIndexes);
}

void TBaseFilterList::ResetGroupsValues(const TGroupIndexes& groupIndexes) {
    for (const auto& filter : FItems) {
        if (InGroups(*filter, groupIndexes))
            filter->ResetValue();
    }
}

void TBaseFilterList::SetAllEnabledCheckBoxToDefault(bool useDefault) {
    for (const auto& filter : FItems)
        filter->SetEnabledCheckBoxToDefault(useDefault);
}

void TBaseFilterList::SetAllEnabledToDefault() {
    for (const auto& filter : FItems)
        filter->SetEnabledToDefault();
}

int TBaseFilterList::MaxFieldTitleWidth() const {
    int width = 0;
    for (const auto& filter : FItems) {
        if (filter->GetEnabled())
            width = std::max(width, static_cast<int>(filter->FieldTitle().size()));
    }
    return width;
}

// ---- TFilterList ----

QString TFilterList::GetFilterStr() const {
    const QString condition = TBaseFilterList::GetFilterStr();
    return condition.isEmpty() ? EntireDataSetCondition : condition;
}

void TFilterList::ApplyFilter() {
    OpenWithCondition(GetFilterStr(), true);
}

void TFilterList::OpenEmptyDataSet() {
    OpenWithCondition(EmptyDataSetCondition, false);
}

void TFilterList::OpenWithCondition(const QString& condition, bool applyLimit) {
    if (!DataSet)
        throw EQvError(NoDataSetText);
    QStringList sql = DataSet->SQL();
    const auto where = std::find_if(sql.begin(), sql.end(), [](const QString& line) {
        return line.trimmed().compare(u"WHERE", Qt::CaseInsensitive) == 0;
    });
    if (where == sql.end() || where + 1 == sql.end())
        throw EQvError(NoStatementText);
    *(where + 1) = condition;
    if (applyLimit)
        sql.front() = WithResultsLimit(sql.front(), ResultsLimit);
    DataSet->SetSQL(sql);
    DataSet->Open();
}

QString WithResultsLimit(const QString& firstLine, int limit) {
    const QString test = firstLine.trimmed().toUpper();
    const bool hasTop = test.startsWith(u"SELECT TOP");
    if (limit > 0)
        return test.startsWith(u"SELECT") && !hasTop
                   ? QStringLiteral("SELECT TOP ") + QString::number(limit) + u' ' + firstLine.mid(6)
                   : firstLine;
    if (!hasTop)
        return firstLine;
    // "SELECT TOP " is 11 characters; the number ends at the next blank.
    const qsizetype blank = firstLine.indexOf(u' ', 11);
    return QStringLiteral("SELECT ") + (blank < 0 ? QString() : firstLine.mid(blank + 1));
}

// ---- TSubQueryFilterList ----

QString TSubQueryFilterList::FinalSQL() const {
    const QString condition = GetFilterStr();
    if (condition.isEmpty())
        return {};
    return SQL.join(QStringLiteral("\r\n"))
        .replace(QStringLiteral("&Where"), condition, Qt::CaseInsensitive)
        .trimmed();
}
