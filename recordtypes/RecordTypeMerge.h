#pragma once
// What the four record-type merges (persons, businesses, vehicles, vessels) share on top of
// the merge engine: the selection's key column is the record number, the merge
// configuration is loaded by merge type, the statements are followed by the field lists,
// and a group's progress is counted by its steps.

#include "merge/Merge.h"

// Captions of the steps that every record type announces.
inline const QString CachingLogDataCaption = QStringLiteral("Caching log data");
inline const QString WriteLogRecordCaption = QStringLiteral("Write Log Record");
inline const QString DoneCaption = QStringLiteral("Done");

class TRecordTypeMerge : public TMerge {
public:
    void LoadSelection() override;
    // The search, then the grid columns, the columns never copied and the compare columns.
    void InitializeStatements() override;
    void LoadMergeTables() override;

protected:
    // mergeType: the MergeType of the record type's rows in Cfg..CfgMergeFields.
    TRecordTypeMerge(TSiteEnvironment environment, QString mergeType)
        : TMerge(std::move(environment)), FMergeType(std::move(mergeType)) {}

    // Both connections of the merge data work in the program's database of this name.
    void SetProgramName(const QString& programName);
    // Counts a group of groupSize records (the main record and its duplicates) whose every
    // duplicate takes stepsPerDuplicate captioned steps and one per configured module, and
    // which ends in closingSteps; sets the position to the start of the current group.
    void StartGroupProgress(qsizetype groupSize, int stepsPerDuplicate, int closingSteps);
    // The record number of the search's current row; empty when there is none.
    QString CurrentRecordNo();
    // The site's folder of the outside libraries.
    QString LibraryFolder();

private:
    QString FMergeType;
};
