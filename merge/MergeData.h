#pragma once
// The data side of one record type's merge: its two connections, the search results,
// the selection with its main record, the groups of duplicates, and the field lists
// that steer grouping, display and copying.
//
// Invariant of every selection operation: IsMainSelected is true exactly when a row
// marked through UpdateMainRecord is still in the selection, and the main unique key
// then names that row.

#include "data/QvConfigInfo.h"
#include "data/QvMSAccess.h"
#include "data/QvSQLDatabase.h"
#include "data/QvVirtualTable.h"

#include <QStringList>

#include <initializer_list>
#include <memory>
#include <vector>

// A column shown in the grids, under its caption.
class TMergeField {
public:
    TMergeField(QString fieldName, QString fieldAlias)
        : FFieldName(std::move(fieldName)), FFieldAlias(std::move(fieldAlias)) {}
    const QString& FieldName() const { return FFieldName; }
    const QString& FieldAlias() const { return FFieldAlias; }

private:
    QString FFieldName;
    QString FFieldAlias;
};

class TMergeFieldList {
public:
    void Add(TMergeField field) { FItems.push_back(std::move(field)); }
    // The first entry whose FieldName equals name without regard to case; -1 when none does.
    int IndexOfField(const QString& name) const;
    const TMergeField& Items(int index) const { return FItems.at(index); }
    int Count() const { return static_cast<int>(FItems.size()); }

private:
    std::vector<TMergeField> FItems;
};

// Groups of duplicates: each a list of record numbers, the group's first record first.
class IGroupList {
public:
    virtual ~IGroupList() = default;
    virtual const QStringList& GetItem(int index) const = 0;
    virtual void Add(QStringList group) = 0;
    virtual void Delete(int index) = 0;
    virtual int GetCount() const = 0;
    virtual void Clear() = 0;
};

class TGroupList : public IGroupList {
public:
    const QStringList& GetItem(int index) const override { return FGroups.at(index); }
    void Add(QStringList group) override { FGroups.push_back(std::move(group)); }
    void Delete(int index) override { FGroups.erase(FGroups.begin() + index); }
    int GetCount() const override { return static_cast<int>(FGroups.size()); }
    void Clear() override { FGroups.clear(); }

private:
    std::vector<QStringList> FGroups;
};

// A selection row as the merge reads it.
struct TSelectionRow {
    QString RecordNo;
    bool Main = false;
};

// Switches the grid updates of datasets off for its lifetime.
class TDisabledControls {
public:
    explicit TDisabledControls(std::initializer_list<TDataSet*> dataSets);
    ~TDisabledControls();
    TDisabledControls(const TDisabledControls&) = delete;
    TDisabledControls& operator=(const TDisabledControls&) = delete;

private:
    std::vector<TDataSet*> FDataSets;
};

class TMergeData {
public:
    // Both connections use a site configuration reader of their own, found from environment.
    explicit TMergeData(TSiteEnvironment environment = TSiteEnvironment::System());
    TMergeData(const TMergeData&) = delete;
    TMergeData& operator=(const TMergeData&) = delete;

    TQvConfigInfo& ConfigInfo() { return FConfigInfo; }
    // The merge connection: searches, duplicates, record merge, updates, deletes, log rows.
    TQvSQLDatabase& dbMerge() { return FdbMerge; }
    // The lock connection: reconnected to each configured module to take record locks.
    TQvSQLDatabase& dbTemp() { return FdbTemp; }
    // Holds the record locks of the records being merged (their master rows, the rows the merge
    // edits), outside the merge connection's transaction, where every workstation sees them.
    TQvSQLDatabase& dbLocks() { return FdbLocks; }
    TQvMSQuery& SearchDataSet() { return FSearchDataSet; }
    TQvVirtualTable& SelectionDataSet() { return FSelectionDataSet; }

    QString CurrentDatabase;  // holds the master table; written to the merge log
    QString MainTableName;    // the master table as statements name it
    QString CommentXML;       // selects the old record "FOR XML AUTO"; %s takes its quoted number
    QString ProgramName;      // passed to the outside libraries

    const QString& DatabaseFieldName() const { return FDatabaseFieldName; }
    // Also makes the key column a compare field, once.
    void SetDatabaseFieldName(const QString& name);
    QString MainColumnName() const { return QStringLiteral("Main"); }

    // ---- search and selection ----

    // The search becomes statement, a line "WHERE" and a line condition, and opens.
    void OpenSearch(const QString& statement, const QString& condition);
    // The selection takes the columns of the open search plus the Boolean column Main, and opens empty.
    void PrepareSelection();

    bool IsMainSelected() const { return FIsMainSelected; }
    void AddToSelection();
    void AddAllToSelection();
    void DeleteFromSelection();
    void ClearSelection();
    // The current selection row, whose Main value the caller has set, becomes the main record.
    void UpdateMainRecord();
    // Whether any selection row has its Main value set.
    bool GetMainSelected();
    bool CanMerge() const;
    // Copies the search's values over the selection rows of the same records.
    void RefreshSelection();
    // Every selection row's keyField value and Main flag, in table order.
    std::vector<TSelectionRow> SelectionRows(const QString& keyField);
    // Removes the selection row whose keyField holds recordNo, if there is one.
    void RemoveFromSelection(const QString& keyField, const QString& recordNo);
    // Switches the grid updates of the search and the selection on or off.
    void EnableControls(bool enable);

    // ---- field lists ----

    void Compare(const QString& fieldName) { FCompareFields.append(fieldName); }
    int CompareFieldCount() const { return static_cast<int>(FCompareFields.size()); }
    const QString& GetCompareField(int index) const { return FCompareFields.at(index); }
    // The position of DatabaseFieldName among the compare fields, and the field there.
    int KeyFieldIndex() const;
    QString KeyFieldName() const;
    void Ignore(const QString& fieldName) { FIgnoreFields.append(fieldName); }
    bool CanIgnore(const QString& fieldName) const {
        return FIgnoreFields.contains(fieldName, Qt::CaseInsensitive);
    }
    void Include(TMergeField field) { FIncludeFieldList.Add(std::move(field)); }
    const TMergeFieldList& IncludeFieldList() const { return FIncludeFieldList; }

    // ---- groups of duplicates ----

    const std::shared_ptr<IGroupList>& Groups() const { return FGroups; }
    void AddGroup(QStringList group) { FGroups->Add(std::move(group)); }
    void ClearGroups() { FGroups->Clear(); }
    const QStringList& GetGroup(int index) const { return FGroups->GetItem(index); }
    int GroupCount() const { return FGroups->GetCount(); }
    int GroupIndex = -1;  // the group on show

private:
    QString UniqueKeyOf(TDataSet& dataSet) {
        return dataSet.FieldByName(QStringLiteral("UniqueKey")).AsString();
    }
    // Deletes the current selection row, keeping the invariant.
    void DeleteCurrentSelectionRow();
    // Copies the values of the current search row into the selection row being edited.
    void CopySearchValues();

    TQvConfigInfo FConfigInfo;
    TQvSQLDatabase FdbMerge;
    TQvSQLDatabase FdbTemp;
    TQvSQLDatabase FdbLocks;
    TQvMSQuery FSearchDataSet;
    TQvVirtualTable FSelectionDataSet;
    bool FIsMainSelected = false;
    QString FMainUniqueKey;
    QString FDatabaseFieldName;
    QStringList FCompareFields;
    QStringList FIgnoreFields;
    TMergeFieldList FIncludeFieldList;
    std::shared_ptr<IGroupList> FGroups = std::make_shared<TGroupList>();
};
