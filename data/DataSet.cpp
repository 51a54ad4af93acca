#include "data/DataSet.h"

#include "data/QvErrors.h"
#include "data/SqlDateTime.h"

#include <cmath>

// ---- TField ----

TField::TField(TDataSet& dataSet, int index, TColumnInfo info)
    : FDataSet(dataSet), FIndex(index), FInfo(std::move(info)) {}

QVariant TField::Value() const {
    return FDataSet.FieldValue(FIndex);
}

void TField::SetValue(const QVariant& value) {
    FDataSet.SetFieldValue(FIndex, value);
}

QString TField::AsString() const {
    const QVariant value = Value();
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().toString(Qt::ISODate);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return value.toString();
}

qint64 TField::AsLargeInt() const {
    const QVariant value = Value();
    if (value.isNull())
        return 0;
    if (value.typeId() == QMetaType::Double)
        return std::llround(value.toDouble());
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(value.toString()));
    return number;
}

int TField::AsInteger() const {
    return static_cast<int>(AsLargeInt());
}

bool TField::AsBoolean() const {
    const QVariant value = Value();
    if (value.isNull())
        return false;
    if (value.typeId() == QMetaType::QString)
        return TextToBoolean(value.toString());
    return value.toBool();
}

QDateTime TField::AsDateTime() const {
    const QVariant value = Value();
    if (value.isNull())
        return ZeroDateTime();
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime();
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::LongLong)
        return DayNumberToDateTime(value.toDouble());
    const QDateTime date = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    if (!date.isValid())
        throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(value.toString()));
    return date;
}

// ---- TDataSet ----

TDataSet::TDataSet(QObject* parent) : QObject(parent) {}

TDataSet::~TDataSet() = default;

void TDataSet::Fail(const QString& message) const {
    throw EDatabaseError(Name.isEmpty() ? message : Name + QStringLiteral(": ") + message);
}

void TDataSet::CheckActive() const {
    if (!Active())
        Fail(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void TDataSet::CheckBidirectional() const {
    if (FUniDirectional)
        Fail(QStringLiteral("Operation not allowed on a unidirectional dataset"));
}

void TDataSet::Open() {
    if (Active())
        return;
    FColumns = OpenCursor();
    FFields.clear();
    for (int i = 0; i < static_cast<int>(FColumns.size()); ++i)
        FFields.push_back(std::make_unique<TField>(*this, i, FColumns[i]));
    FRows.clear();
    FState = TDataSetState::Browse;
    try {
        TRow row;
        while (FetchRow(row)) {
            FRows.push_back(std::move(row));
            if (FUniDirectional)
                break;
        }
    } catch (...) {
        FState = TDataSetState::Inactive;
        FRows.clear();
        FFields.clear();
        FColumns.clear();
        CloseCursor();
        throw;
    }
    if (!FUniDirectional)
        CloseCursor();
    FCurrent = FRows.empty() ? -1 : 0;
    FBof = true;
    FEof = FRows.empty();
    if (!ControlsDisabled()) {
        Q_EMIT StateChanged();
        Q_EMIT DataReset();
        Q_EMIT CurrentChanged(FCurrent);
    }
}

void TDataSet::Close() {
    if (!Active())
        return;
    if (FState == TDataSetState::Edit || FState == TDataSetState::Insert)
        Cancel();
    InternalClose();
    CloseCursor();
    FState = TDataSetState::Inactive;
    FRows.clear();
    FCurrent = -1;
    FEof = FBof = true;
    if (!ControlsDisabled()) {
        Q_EMIT StateChanged();
        Q_EMIT DataReset();
    }
}

void TDataSet::SetUniDirectional(bool value) {
    if (Active())
        Fail(QStringLiteral("Cannot change the reading mode of an open dataset"));
    FUniDirectional = value;
}

TField* TDataSet::FindField(const QString& name) {
    for (const auto& field : FFields) {
        if (field->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return field.get();
    }
    return nullptr;
}

TField& TDataSet::FieldByName(const QString& name) {
    if (TField* field = FindField(name))
        return *field;
    Fail(QStringLiteral("Field '%1' not found").arg(name));
}

bool TDataSet::IsEmpty() const {
    return FRows.empty() && FState != TDataSetState::Insert;
}

const TRow* TDataSet::CurrentRow() const {
    if (FState == TDataSetState::Edit || FState == TDataSetState::Insert)
        return &FBuffer;
    return FCurrent >= 0 && FCurrent < static_cast<int>(FRows.size()) ? &FRows[FCurrent] : nullptr;
}

QVariant TDataSet::FieldValue(int field) const {
    const TRow* row = CurrentRow();
    return row ? row->at(field) : QVariant();
}

void TDataSet::SetFieldValue(int field, const QVariant& value) {
    if (FState != TDataSetState::Edit && FState != TDataSetState::Insert)
        Fail(QStringLiteral("Dataset not in edit or insert mode"));
    FBuffer.at(field) = value;
    FModified.at(field) = true;
}

QVariant TDataSet::Cell(int row, int field) const {
    if (field < 0 || field >= FieldCount())
        return {};
    if (row == FCurrent && FState == TDataSetState::Edit)
        return FBuffer[field];
    return row >= 0 && row < static_cast<int>(FRows.size()) ? FRows[row][field] : QVariant();
}

void TDataSet::SetCurrent(int row) {
    const int previous = FCurrent;
    FCurrent = row;
    if (previous == row)
        return;
    if (!ControlsDisabled())
        Q_EMIT CurrentChanged(FCurrent);
    if (AfterScroll)
        AfterScroll(*this);
}

void TDataSet::First() {
    CheckActive();
    CheckBrowseMode();
    if (FUniDirectional && !FBof)
        CheckBidirectional();
    FBof = true;
    FEof = FRows.empty();
    SetCurrent(FRows.empty() ? -1 : 0);
}

void TDataSet::Last() {
    CheckActive();
    CheckBidirectional();
    CheckBrowseMode();
    FEof = true;
    FBof = FRows.empty();
    SetCurrent(static_cast<int>(FRows.size()) - 1);
}

void TDataSet::Next() {
    CheckActive();
    CheckBrowseMode();
    FBof = false;
    if (FUniDirectional) {
        TRow row;
        if (!FetchRow(row)) {
            FEof = true;
            return;
        }
        FRows.front() = std::move(row);  // the one row kept stays the current one
        if (AfterScroll)
            AfterScroll(*this);
        return;
    }
    if (FCurrent + 1 >= static_cast<int>(FRows.size())) {
        FEof = true;
        return;
    }
    SetCurrent(FCurrent + 1);
}

void TDataSet::Prior() {
    CheckActive();
    CheckBidirectional();
    CheckBrowseMode();
    FEof = false;
    if (FCurrent <= 0) {
        FBof = true;
        return;
    }
    SetCurrent(FCurrent - 1);
}

void TDataSet::SetRecNo(int row) {
    CheckActive();
    CheckBidirectional();
    CheckBrowseMode();
    if (row < 0 || row >= static_cast<int>(FRows.size()))
        return;
    FBof = FEof = false;
    SetCurrent(row);
}

bool TDataSet::Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options) {
    CheckActive();
    CheckBidirectional();
    CheckBrowseMode();
    const QStringList names = keyFields.split(u';', Qt::SkipEmptyParts);
    const QVariantList values = names.size() == 1 ? QVariantList{keyValues} : keyValues.toList();
    if (values.size() != names.size())
        Fail(QStringLiteral("Locate needs one value for each field"));
    std::vector<int> fields;
    for (const QString& name : names)
        fields.push_back(FieldByName(name.trimmed()).Index());
    const Qt::CaseSensitivity sensitivity = options.CaseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const auto matches = [&](const TRow& row) {
        for (size_t i = 0; i < fields.size(); ++i) {
            const QVariant& value = row[fields[i]];
            const QVariant& wanted = values[static_cast<int>(i)];
            if (value.isNull() || wanted.isNull()) {
                if (value.isNull() != wanted.isNull())
                    return false;
                continue;
            }
            if (value.typeId() == QMetaType::QString || wanted.typeId() == QMetaType::QString) {
                const QString text = value.toString();
                const bool equal = options.PartialKey ? text.startsWith(wanted.toString(), sensitivity)
                                                      : text.compare(wanted.toString(), sensitivity) == 0;
                if (!equal)
                    return false;
            } else if (QVariant::compare(value, wanted) != QPartialOrdering::Equivalent) {
                return false;
            }
        }
        return true;
    };
    for (int row = 0; row < static_cast<int>(FRows.size()); ++row) {
        if (matches(FRows[row])) {
            FBof = FEof = false;
            SetCurrent(row);
            return true;
        }
    }
    return false;
}

void TDataSet::SetState(TDataSetState state) {
    FState = state;
    if (!ControlsDisabled())
        Q_EMIT StateChanged();
}

void TDataSet::Edit() {
    CheckActive();
    if (FState == TDataSetState::Edit || FState == TDataSetState::Insert)
        return;
    if (FRows.empty())
        return Insert();
    if (FCurrent < 0)
        Fail(QStringLiteral("No current record"));
    InternalEdit();
    FBuffer = FRows[FCurrent];
    FModified.assign(FColumns.size(), false);
    SetState(TDataSetState::Edit);
}

void TDataSet::StartInsert(int position) {
    CheckActive();
    CheckBidirectional();
    CheckBrowseMode();
    FBuffer.assign(FColumns.size(), QVariant());
    FModified.assign(FColumns.size(), false);
    FInsertPosition = position;
    SetState(TDataSetState::Insert);
    if (AfterInsert)
        AfterInsert(*this);
}

void TDataSet::Insert() {
    StartInsert(std::max(FCurrent, 0));
}

void TDataSet::Append() {
    StartInsert(static_cast<int>(FRows.size()));
}

void TDataSet::Post() {
    CheckActive();
    if (FState != TDataSetState::Edit && FState != TDataSetState::Insert)
        return;
    if (BeforePost)
        BeforePost(*this);
    const bool inserting = FState == TDataSetState::Insert;
    const TRow oldRow = inserting ? TRow(FColumns.size()) : FRows[FCurrent];
    InternalPost(inserting, oldRow, FBuffer, FModified);
    if (inserting) {
        FRows.insert(FRows.begin() + FInsertPosition, FBuffer);
        FState = TDataSetState::Browse;
        FCurrent = FInsertPosition;
        FBof = FEof = false;
        if (!ControlsDisabled()) {
            Q_EMIT RowInserted(FCurrent);
            Q_EMIT CurrentChanged(FCurrent);
            Q_EMIT StateChanged();
        }
        return;
    }
    FRows[FCurrent] = FBuffer;
    SetState(TDataSetState::Browse);
    if (!ControlsDisabled())
        Q_EMIT RowChanged(FCurrent);
}

void TDataSet::Cancel() {
    if (FState != TDataSetState::Edit && FState != TDataSetState::Insert)
        return;
    const bool wasEditing = FState == TDataSetState::Edit;
    FBuffer.clear();
    SetState(TDataSetState::Browse);
    InternalCancel(wasEditing);
    if (wasEditing && !ControlsDisabled())
        Q_EMIT RowChanged(FCurrent);
}

void TDataSet::CheckBrowseMode() {
    if (FState == TDataSetState::Edit || FState == TDataSetState::Insert)
        Post();
}

void TDataSet::Delete() {
    CheckActive();
    if (FState == TDataSetState::Insert)
        return Cancel();
    CheckBrowseMode();
    if (FCurrent < 0)
        Fail(QStringLiteral("Cannot perform this operation on an empty dataset"));
    InternalDelete(FRows[FCurrent]);
    const int removed = FCurrent;
    FRows.erase(FRows.begin() + removed);
    FCurrent = FRows.empty() ? -1 : std::min(removed, static_cast<int>(FRows.size()) - 1);
    FEof = FRows.empty();
    if (!ControlsDisabled()) {
        Q_EMIT RowRemoved(removed);
        Q_EMIT CurrentChanged(FCurrent);
    }
}

void TDataSet::InternalPost(bool, const TRow&, const TRow&, const std::vector<bool>&) {}

void TDataSet::InternalCancel(bool) {}

void TDataSet::InternalDelete(const TRow&) {}

void TDataSet::RefreshCurrentRow(const TRow& values) {
    if (FCurrent < 0)
        return;
    FRows[FCurrent] = values;
    if (!ControlsDisabled())
        Q_EMIT RowChanged(FCurrent);
}

void TDataSet::ClearRows() {
    CheckActive();
    Cancel();
    FRows.clear();
    FCurrent = -1;
    FEof = FBof = true;
    if (!ControlsDisabled()) {
        Q_EMIT DataReset();
        Q_EMIT CurrentChanged(FCurrent);
    }
}

void TDataSet::DisableControls() {
    ++FDisableCount;
}

void TDataSet::EnableControls() {
    if (FDisableCount == 0 || --FDisableCount > 0)
        return;
    Q_EMIT DataReset();
    Q_EMIT CurrentChanged(FCurrent);
}
