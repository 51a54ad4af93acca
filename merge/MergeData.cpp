#include "merge/MergeData.h"

#include "data/QvDBCommon.h"

namespace {

const QString UniqueKeyField = QStringLiteral("UniqueKey");

}  // namespace

int TMergeFieldList::IndexOfField(const QString& name) const {
    for (int i = 0; i < Count(); ++i) {
        if (FItems[i].FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

TDisabledControls::TDisabledControls(std::initializer_list<TDataSet*> dataSets) : FDataSets(dataSets) {
    for (TDataSet* dataSet : FDataSets)
        dataSet->DisableControls();
}

TDisabledControls::~TDisabledControls() {
    for (TDataSet* dataSet : FDataSets)
        dataSet->EnableControls();
}

TMergeData::TMergeData(TSiteEnvironment environment) : FConfigInfo(std::move(environment)) {
    FConfigInfo.KeepLookups = true;
    FdbMerge.SetQvConfigInfo(&FConfigInfo);
    FdbTemp.SetQvConfigInfo(&FConfigInfo);
    FdbLocks.SetQvConfigInfo(&FConfigInfo);
    FSearchDataSet.Name = QStringLiteral("SearchDataSet");
    FSearchDataSet.SetConnection(&FdbMerge);
    FSelectionDataSet.Name = QStringLiteral("SelectionDataSet");
}

void TMergeData::SetDatabaseFieldName(const QString& name) {
    FDatabaseFieldName = name;
    if (IndexOfText(FCompareFields, name) < 0)
        Compare(name);
}

int TMergeData::KeyFieldIndex() const {
    return IndexOfText(FCompareFields, FDatabaseFieldName);
}

QString TMergeData::KeyFieldName() const {
    const int index = KeyFieldIndex();
    return index < 0 ? QString() : FCompareFields[index];
}

void TMergeData::EnableControls(bool enable) {
    for (TDataSet* dataSet :
         {static_cast<TDataSet*>(&FSearchDataSet), static_cast<TDataSet*>(&FSelectionDataSet)})
        enable ? dataSet->EnableControls() : dataSet->DisableControls();
}

// ---- search and selection ----

void TMergeData::OpenSearch(const QString& statement, const QString& condition) {
    FSearchDataSet.Close();
    FSearchDataSet.SetSQL({statement, QStringLiteral("WHERE"), condition});
    FSearchDataSet.Open();
}

void TMergeData::PrepareSelection() {
    ClearSelection();
    FSelectionDataSet.Close();
    FSelectionDataSet.AssignStructure(FSearchDataSet);
    FSelectionDataSet.AddField(MainColumnName(), TFieldType::Boolean);
    FSelectionDataSet.Open();
}

void TMergeData::AddToSelection() {
    if (!FSearchDataSet.Active() || FSearchDataSet.RecNo() < 0)
        return;
    if (FSelectionDataSet.Locate(UniqueKeyField, UniqueKeyOf(FSearchDataSet)))
        return;
    FSelectionDataSet.Append();
    CopySearchValues();
    FSelectionDataSet.Post();
}

void TMergeData::CopySearchValues() {
    for (int i = 0; i < FSearchDataSet.FieldCount(); ++i) {
        const TField& source = FSearchDataSet.Fields(i);
        if (TField* target = FSelectionDataSet.FindField(source.FieldName()))
            target->SetValue(source.Value());
    }
}

void TMergeData::AddAllToSelection() {
    if (!FSearchDataSet.Active())
        return;
    const int position = FSearchDataSet.RecNo();
    {
        const TDisabledControls disabled{&FSearchDataSet, &FSelectionDataSet};
        for (FSearchDataSet.First(); !FSearchDataSet.Eof(); FSearchDataSet.Next())
            AddToSelection();
    }
    FSearchDataSet.SetRecNo(position);
    FSelectionDataSet.First();
}

void TMergeData::DeleteCurrentSelectionRow() {
    if (FIsMainSelected && UniqueKeyOf(FSelectionDataSet) == FMainUniqueKey) {
        FIsMainSelected = false;
        FMainUniqueKey.clear();
    }
    FSelectionDataSet.Delete();
}

void TMergeData::DeleteFromSelection() {
    if (FSelectionDataSet.Active() && FSelectionDataSet.RecNo() >= 0)
        DeleteCurrentSelectionRow();
}

void TMergeData::RemoveFromSelection(const QString& keyField, const QString& recordNo) {
    if (FSelectionDataSet.Active() && !FSelectionDataSet.IsEmpty() &&
        FSelectionDataSet.Locate(keyField, recordNo))
        DeleteCurrentSelectionRow();
}

void TMergeData::ClearSelection() {
    FIsMainSelected = false;
    FMainUniqueKey.clear();
    FSelectionDataSet.Clear();
}

void TMergeData::UpdateMainRecord() {
    const TDisabledControls disabled{&FSelectionDataSet};
    FSelectionDataSet.CheckBrowseMode();
    const int position = FSelectionDataSet.RecNo();
    if (position < 0)
        return;
    TField& main = FSelectionDataSet.FieldByName(MainColumnName());
    if (FIsMainSelected && FSelectionDataSet.Locate(UniqueKeyField, FMainUniqueKey)) {
        FSelectionDataSet.Edit();
        main.SetValue(false);
        FSelectionDataSet.Post();
    }
    FSelectionDataSet.SetRecNo(position);
    FSelectionDataSet.Edit();
    main.SetValue(true);
    FMainUniqueKey = UniqueKeyOf(FSelectionDataSet);
    FSelectionDataSet.Post();
    FIsMainSelected = true;
}

bool TMergeData::GetMainSelected() {
    if (!FSelectionDataSet.Active())
        return false;
    const int position = FSelectionDataSet.RecNo();
    bool found = false;
    {
        const TDisabledControls disabled{&FSelectionDataSet};
        TField& main = FSelectionDataSet.FieldByName(MainColumnName());
        for (FSelectionDataSet.First(); !found && !FSelectionDataSet.Eof(); FSelectionDataSet.Next())
            found = main.AsBoolean();
    }
    FSelectionDataSet.SetRecNo(position);
    return found;
}

std::vector<TSelectionRow> TMergeData::SelectionRows(const QString& keyField) {
    std::vector<TSelectionRow> rows;
    if (!FSelectionDataSet.Active())
        return rows;
    const int position = FSelectionDataSet.RecNo();
    {
        const TDisabledControls disabled{&FSelectionDataSet};
        TField& key = FSelectionDataSet.FieldByName(keyField);
        TField& main = FSelectionDataSet.FieldByName(MainColumnName());
        for (FSelectionDataSet.First(); !FSelectionDataSet.Eof(); FSelectionDataSet.Next())
            rows.push_back({key.AsString(), main.AsBoolean()});
    }
    FSelectionDataSet.SetRecNo(position);
    return rows;
}

bool TMergeData::CanMerge() const {
    return FIsMainSelected && FSelectionDataSet.RecordCount() > 1;
}

void TMergeData::RefreshSelection() {
    if (!FSearchDataSet.Active() || !FSelectionDataSet.Active())
        return;
    const int searchPosition = FSearchDataSet.RecNo();
    const int selectionPosition = FSelectionDataSet.RecNo();
    {
        const TDisabledControls disabled{&FSearchDataSet, &FSelectionDataSet};
        TField& key = FSelectionDataSet.FieldByName(FDatabaseFieldName);
        for (FSelectionDataSet.First(); !FSelectionDataSet.Eof(); FSelectionDataSet.Next()) {
            if (!FSearchDataSet.Locate(FDatabaseFieldName, key.Value()))
                continue;
            FSelectionDataSet.Edit();
            CopySearchValues();
            FSelectionDataSet.Post();
        }
    }
    FSearchDataSet.SetRecNo(searchPosition);
    FSelectionDataSet.SetRecNo(selectionPosition);
}
