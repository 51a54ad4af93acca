#pragma once
// The merge process that every record type shares: merges the user's selection onto its
// main record and merges groups of duplicates, one group after another. It fixes the
// order of the work, isolates expected failures group by group, collects their messages
// into one at the end, stops between groups when asked, reports progress, and writes one
// merge-log row for every duplicate merged and every failure. The record type supplies
// its statements, field lists and the steps of one group.

#include "merge/MergeData.h"
#include "merge/MergeHooks.h"
#include "merge/uMergeSettings.h"

#include <QDateTime>

#include <exception>
#include <functional>
#include <memory>

// A selection without a main record cannot be merged; the window checks for it before asking.
inline const QString NoMainRecordText = QStringLiteral("Please select a main record.");

// The data of the next merge-log row.
struct TMergeLogRec {
    qint32 ErrCode = 0;
    QString ErrMessage, ModuleName, TableName, FieldName, ReportNo, OldReportNo;
    // The old person's identification, kept by the person merge.
    QString OldLName, OldFName, OldMName, OldTitle, OldRace, OldSex;
    QDateTime OldDOB;
};

// A field's value with the kind of its column: single-byte and national text read alike.
struct TFieldValue {
    QVariant Value;
    TFieldType DataType = TFieldType::Unknown;
};

class TMerge {
public:
    virtual ~TMerge();
    TMerge(const TMerge&) = delete;
    TMerge& operator=(const TMerge&) = delete;

    TProgressEvent OnProgress;
    TMergeHooks Hooks;
    QString UserName;       // written to the merge log
    bool Canceled = false;  // set by Stop; tested between groups
    QString KeyFieldName;   // the selection's record-number column
    QString SavedSearchProgramName;

    TMergeData& MergeData() { return *FMergeData; }
    TMergeSettings& MergeSettings() { return *FMergeSettings; }
    bool AutoMerge() const { return FAutoMerge; }
    const QString& MainRecord() const { return FMainRecord; }
    const QStringList& MergeSelectionList() const { return FMergeSelectionList; }
    const QString& MergeSelectionSet() const { return FMergeSelectionSet; }

    // ---- operations of the record type, in this order ----

    // Whether the main master row takes the duplicate's value of a field (its name upper-cased).
    virtual bool UseDuplicateValue(const QString& fieldName, const TFieldValue& mainValue,
                                   const TFieldValue& dupValue, bool useDefault);
    virtual QString GetAutoMergeCondition() = 0;
    virtual QString GetStartCondition() = 0;
    virtual void CacheLogData(const QString& dup, const QString& main);
    // The failure of a duplicate that does not exist (or no longer: another workstation merged it).
    virtual QString DuplicateNotFoundText(const QString& dup);
    virtual void DeleteRecord(const QString& recordNo);
    virtual void DoProgress(int pos, int max, const QString& msg);
    virtual void BeforeFindReplace(const QString& dup, const QString& main) = 0;
    // Merges one group: the main record's number first, then the duplicates'.
    virtual void MergeRecords(const QStringList& group) = 0;
    virtual void LoadSelection();
    virtual void LoadCompareFields() = 0;
    virtual void LoadIncludeFields() = 0;
    virtual void LoadIgnoreFields() = 0;
    virtual void InitializeStatements();
    virtual void LoadMergeTables();
    virtual void ViewRecordExecute() = 0;

    // ---- runs ----

    void LoadMerge();
    // Merges the selection onto its main record; collected errors end it as one EMNIMergeError.
    void PerformMerge();
    // Finds every group of duplicates and merges each onto its first record.
    void PerformAutoMerge(bool startAtFirstRecord);
    void Validate() const;

    // ---- groups of duplicates ----

    void FindGroupsOfDuplicates(bool startAtFirstRecord);
    void ShowGroup(int index);
    void FindFirstGroupOfDuplicates() { ShowGroup(0); }
    void FindNextGroupOfDuplicates();
    void FindPreviousGroupOfDuplicates();

    // "(" + the entries as quoted literals separated by ", " + ")"; "('')" when there are none.
    static QString StringListToSet(const QStringList& list);
    // Keeps of a call-stack table only the program's own frames, and its heading and closing lines.
    static void TrimCallStack(QStringList& lines);

protected:
    explicit TMerge(TSiteEnvironment environment = TSiteEnvironment::System());

    // ---- steps for MergeRecords ----

    // Runs the steps that merge dup into main as one unit: the master rows of both are locked
    // first, all or nothing (EQvDBLockError naming the holder), before anything of them is read,
    // and stay locked until the unit ends; both must still exist once locked; the steps commit
    // together on the merge connection, or none of them stays (in a transaction of the caller's
    // they join it).
    void MergeDuplicate(const QString& dup, const QString& main, const std::function<void()>& steps);
    // Runs steps that change records (the main record first) in one transaction, under the
    // record locks of their master rows.
    void RunUnderLocks(const QStringList& records, const std::function<void()>& steps);
    // Where the record locks of the records being merged are held: the merge connection's
    // database, outside its transaction.
    TQvSQLDatabase& RecordLockConnection();
    void ProgressStep(const QString& msg);
    // Rewrites every configured reference to dup into main, each field under the record
    // locks of the rows it changes.
    void FindReplace(const QString& dup, const QString& main);
    // Fills the main master row from the duplicate's.
    void MergeRecord(const QString& dup, const QString& main);
    // Edits mainRow, whose record lock the caller holds.
    void CopyFieldValues(TDataSet& mainRow, TDataSet& dupRow);
    // A success row, or a failure row for error (the exception being handled, when called in a handler).
    void WriteMergeLog(std::exception_ptr error = std::current_exception());
    void RemoveFromSelection(const QString& recordNo);
    void ClearMergeLogRec() { FMergeLogRec = {}; }
    // Connects the lock connection afresh to the database of module.
    void ConnectLockConnection(const QString& module);
    // The run driver; without groups it finds them first.
    void MergeGroups(std::shared_ptr<IGroupList> groups, bool startAtFirstRecord);

    QString FSearchStatement;
    QString FDuplicatesSelectClause;
    QString FDuplicatesOrderClause;
    TMergeLogRec FMergeLogRec;
    int FGroupCount = 0;
    int FGroupIndex = 0;
    int FProgressPosition = 0;
    int FProgressMax = 0;

private:
    void MergeEachGroup(const IGroupList& groups);
    void FinishRun();
    // The selection as one group, the main record first.
    QStringList SelectionGroup();
    void ShowMainRecord();
    void LogFailure(std::exception_ptr error) noexcept;
    std::unique_ptr<TQvMSQuery> OpenMasterRow(const QString& recordNo);
    void CheckRecordNumbers(const QString& dup, const QString& main);
    void ReplaceField(const QString& module, const QString& table, const QString& field, const QString& dup,
                      const QString& main);
    QString ContextInfoStatement();

    std::unique_ptr<TMergeData> FMergeData;
    std::unique_ptr<TMergeSettings> FMergeSettings;
    QStringList FExpectedErrors;
    QStringList FMergeSelectionList;
    QString FMergeSelectionSet;
    QString FMainRecord;
    bool FAutoMerge = false;
};
