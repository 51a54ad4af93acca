#include "recordtypes/RecordTypeMerge.h"

TRecordTypeMerge::TRecordTypeMerge(TSiteEnvironment environment, TRecordTypeDefinition definition)
    : TMerge(std::move(environment)), FDefinition(std::move(definition)) {
    MergeData().ProgramName = FDefinition.ProgramName;
    SavedSearchProgramName = FDefinition.SavedSearchProgramName;
    MergeData().SetDatabaseFieldName(FDefinition.KeyField);
    MergeData().CurrentDatabase = FDefinition.Database;
    MergeData().MainTableName = FDefinition.MainTable;
}

void TRecordTypeMerge::LoadSelection() {
    KeyFieldName = MergeData().DatabaseFieldName();
    TMerge::LoadSelection();
}

void TRecordTypeMerge::InitializeStatements() {
    MergeData().CommentXML = FDefinition.CommentXML;
    MergeData().dbMerge().SetProgramName(FDefinition.Database);
    MergeData().dbTemp().SetProgramName(FDefinition.Database);
    FSearchStatement = FDefinition.SearchStatement;
    FDuplicatesSelectClause = FDefinition.DuplicatesSelect;
    FDuplicatesOrderClause = FDefinition.DuplicatesOrder;
    TMerge::InitializeStatements();
    LoadIncludeFields();
    LoadIgnoreFields();
    LoadCompareFields();
}

void TRecordTypeMerge::LoadMergeTables() {
    MergeSettings().LoadFromTable(MergeData().dbMerge(), FDefinition.MergeType);
    TMerge::LoadMergeTables();
}

void TRecordTypeMerge::CompareFields(std::initializer_list<const char*> fields) {
    for (const char* field : fields)
        MergeData().Compare(QLatin1String(field));
}

void TRecordTypeMerge::IgnoreFields(std::initializer_list<const char*> fields) {
    for (const char* field : fields)
        MergeData().Ignore(QLatin1String(field));
}

void TRecordTypeMerge::IncludeFields(std::initializer_list<std::pair<const char*, const char*>> columns) {
    for (const auto& [field, caption] : columns)
        MergeData().Include({QLatin1String(field), QLatin1String(caption)});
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
