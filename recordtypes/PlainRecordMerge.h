#pragma once
// The merge of a record type that adds one step of its own to the engine's steps: the
// businesses, vehicles and vessels. For each duplicate, in this order and as one unit (see
// MergeDuplicate): cache the log data, find/replace the references, the record type's
// supporting rows, merge the master row, write the log row, delete the duplicate; then the
// main record leaves the selection.

#include "recordtypes/RecordTypeMerge.h"

// The captions of a record type's steps.
struct TPlainMergeSteps {
    QString FindReplace;     // "Find/Replace MBINo"
    QString SupportingRows;  // "Merge Supporting Tables"
    QString MergeRecord;     // "Merge MBI Record"
    QString DeleteRecord;    // "Delete old MBI Record"
};

class TPlainRecordMerge : public TRecordTypeMerge {
public:
    // By default the duplicates query takes no further condition, and nothing runs before the
    // find/replace.
    QString GetAutoMergeCondition() override { return {}; }
    QString GetStartCondition() override { return {}; }
    void BeforeFindReplace(const QString&, const QString&) override {}
    void MergeRecords(const QStringList& group) final;

protected:
    TPlainRecordMerge(TSiteEnvironment environment, TRecordTypeDefinition definition, TPlainMergeSteps steps)
        : TRecordTypeMerge(std::move(environment), std::move(definition)), FSteps(std::move(steps)) {}

    // Moves the duplicate's supporting rows to the main record.
    virtual void MergeSupportingRows(const QString& dup, const QString& main) = 0;

private:
    TPlainMergeSteps FSteps;
};
