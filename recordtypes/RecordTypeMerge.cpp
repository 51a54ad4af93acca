#include "recordtypes/RecordTypeMerge.h"

void TRecordTypeMerge::LoadSelection() {
    KeyFieldName = MergeData().DatabaseFieldName();
    TMerge::LoadSelection();
}

void TRecordTypeMerge::InitializeStatements() {
    TMerge::InitializeStatements();
    LoadIncludeFields();
    LoadIgnoreFields();
    LoadCompareFields();
}

void TRecordTypeMerge::LoadMergeTables() {
    MergeSettings().LoadFromTable(MergeData().dbMerge(), FMergeType);
    TMerge::LoadMergeTables();
}

void TRecordTypeMerge::SetProgramName(const QString& programName) {
    MergeData().dbMerge().SetProgramName(programName);
    MergeData().dbTemp().SetProgramName(programName);
}

void TRecordTypeMerge::StartGroupProgress(qsizetype groupSize, int stepsPerDuplicate, int closingSteps) {
    const int stepsPerGroup =
        static_cast<int>(groupSize - 1) * (MergeSettings().ModuleCount() + stepsPerDuplicate) + closingSteps;
    FProgressMax = stepsPerGroup * FGroupCount;
    FProgressPosition = stepsPerGroup * FGroupIndex;
}

QString TRecordTypeMerge::CurrentRecordNo() {
    TQvMSQuery& search = MergeData().SearchDataSet();
    if (!search.Active() || search.IsEmpty())
        return {};
    return search.FieldByName(MergeData().DatabaseFieldName()).AsString();
}

QString TRecordTypeMerge::LibraryFolder() {
    return MergeData().ConfigInfo().LibPath();
}
