#pragma once
// What the four record-type merges (persons, businesses, vehicles, vessels) share on top of
// the merge engine: the selection's key column is the record number, the merge
// configuration is loaded by merge type, the statements are followed by the field lists,
// and a group's progress is counted by its steps.

#include "merge/Merge.h"

#include <initializer_list>
#include <utility>

// Captions of the steps that every record type announces.
inline const QString CachingLogDataCaption = QStringLiteral("Caching log data");
inline const QString WriteLogRecordCaption = QStringLiteral("Write Log Record");
inline const QString DoneCaption = QStringLiteral("Done");

// What a record type is: its names, tables and statements.
struct TRecordTypeDefinition {
    QString MergeType;    // the MergeType of its rows in Cfg..CfgMergeFields
    QString ProgramName;  // written to the logs and passed to the outside libraries
    QString SavedSearchProgramName;
    QString Database;   // holds the master table; both connections work in it
    QString MainTable;  // as statements name it
    QString KeyField;   // the record number
    QString CommentXML;
    QString SearchStatement;
    QString DuplicatesSelect;
    QString DuplicatesOrder{};  // none when DuplicatesSelect ends with its own ordering
};

class TRecordTypeMerge : public TMerge {
public:
    void LoadSelection() override;
    // The record type's statements, the search, then the grid columns, the columns never
    // copied and the compare columns.
    void InitializeStatements() override;
    void LoadMergeTables() override;

protected:
    // The record type's constructor runs InitializeStatements last.
    TRecordTypeMerge(TSiteEnvironment environment, TRecordTypeDefinition definition);

    // The field lists of the merge data, as the record type names them.
    void CompareFields(std::initializer_list<const char*> fields);
    void IgnoreFields(std::initializer_list<const char*> fields);
    // Grid columns, each with its caption.
    void IncludeFields(std::initializer_list<std::pair<const char*, const char*>> columns);
    // Counts a group of groupSize records (the main record and its duplicates) whose every
    // duplicate takes stepsPerDuplicate captioned steps and one per configured module, and
    // which ends in closingSteps; sets the position to the start of the current group.
    void StartGroupProgress(qsizetype groupSize, int stepsPerDuplicate, int closingSteps);
    // The record number of the search's current row; empty when there is none.
    QString CurrentRecordNo();
    // The site's folder of the outside libraries.
    QString LibraryFolder();

private:
    TRecordTypeDefinition FDefinition;
};
