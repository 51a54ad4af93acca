#include "merge/Merge.h"

#include "data/QuorvaneEurekaProcs7.h"
#include "data/QvUniqueID.h"
#include "data/SqlTokenizer.h"
#include "data/SystemFacts.h"
#include "data/Transaction.h"
#include "merge/MergeErrors.h"
#include "merge/RecordLocks.h"

#include <QRegularExpression>
#include <QScopeGuard>

#include <algorithm>

namespace {

const QString SelectMasterRow = QStringLiteral("SELECT * FROM %1 WHERE %2 = %3");
const QString UpdateReference = QStringLiteral("UPDATE %1..%2 SET %3 = %4 WHERE %5");
const QString DeleteMasterRow = QStringLiteral("DELETE FROM %1 WHERE %2");
const QString InsertMergeLog = QStringLiteral(
    "INSERT INTO VAZ..ZudAruvuLog SELECT GETDATE(), %1, %2, %3, %4, %5, %6, %7, %8, %9, %10, (%11), %12 ");
const QString SetContextInfo = QStringLiteral("SET CONTEXT_INFO ");
// Until a search runs, the search shows no rows: an unfiltered one would read the whole master index.
const QString EmptySearchCondition = QStringLiteral("1 = 2");

const QString FindingDuplicatesText = QStringLiteral("Finding Duplicates");
const QString FindReplaceCaption = QStringLiteral("Find/Replace ");
const QString NoRecordsText = QStringLiteral("No records were found that needed to be merged.");
const QString CanceledText = QStringLiteral("Merge process canceled by user.");
const QString CollectedErrorsText =
    QStringLiteral("The following errors have been encountered during merge:\r\n\r\n");
const QString CannotFindRecordText = QStringLiteral("Cannot find record: ");
const QString NoRecordNumberText = QStringLiteral("A record without a number cannot be merged.");
const QString MergedIntoItselfText = QStringLiteral("Record %1 cannot be merged into itself.");
const QString SelectRecordNumbers = QStringLiteral("SELECT %1 FROM %2 WHERE %3");
const QString NoDuplicatesClauseText =
    QStringLiteral("TMerge descendant must assign a value to FDuplicatesSelectClause in constructor.");
const QString BadContextInfoText = QStringLiteral(
    "The site setting ContextInfo in section [Merge] must be \"0x\" followed by 32 hexadecimal digits.");

bool IsExpected(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& exception) {
        return !IsUnexpectedException(exception);
    } catch (...) {
        return false;
    }
}

// Where the error was raised; for errors that do not keep it, where it is being handled.
QStringList CallStackLines(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const EQvError& qvError) {
        return qvError.CallStack().Lines();
    } catch (...) {
        return TCallStack::Capture().Lines();
    }
}

// Two values of compare fields: nulls are equal to each other only; texts compare as the
// database that matched them does, without regard to case.
bool SameCompareValue(const QVariant& a, const QVariant& b) {
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString)
        return a.toString().compare(b.toString(), Qt::CaseInsensitive) == 0;
    return QVariant::compare(a, b) == QPartialOrdering::Equivalent;
}

bool SameValue(const QVariant& a, const QVariant& b) {
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString)
        return a.toString() == b.toString();
    return QVariant::compare(a, b) == QPartialOrdering::Equivalent;
}

// The kind of a value: its column's, or for a column of no declared kind, the value's own.
TFieldType KindOf(const TFieldValue& value) {
    if (value.DataType != TFieldType::Unknown)
        return value.DataType;
    if (value.Value.typeId() == QMetaType::Bool)
        return TFieldType::Boolean;
    if (value.Value.typeId() == QMetaType::QString)
        return TFieldType::String;
    return TFieldType::Unknown;
}

}  // namespace

TMerge::TMerge(TSiteEnvironment environment)
    : FMergeData(std::make_unique<TMergeData>(environment)),
      FMergeSettings(std::make_unique<TMergeSettings>(std::move(environment))) {
    RegisterExpectedException<EMNIMergeError>();
}

TMerge::~TMerge() = default;

// ---- operations of the record type ----

bool TMerge::UseDuplicateValue(const QString&, const TFieldValue& mainValue, const TFieldValue& dupValue,
                               bool useDefault) {
    if (useDefault)
        return true;
    if (SameValue(mainValue.Value, dupValue.Value))
        return false;
    if (dupValue.Value.isNull())
        return false;
    if (mainValue.Value.isNull())
        return true;
    switch (KindOf(mainValue)) {
        case TFieldType::Boolean:
            return !mainValue.Value.toBool();
        case TFieldType::String:
            return mainValue.Value.toString().isEmpty();
        default:
            return false;
    }
}

void TMerge::CacheLogData(const QString& dup, const QString& main) {
    FMergeLogRec.OldReportNo = dup;
    FMergeLogRec.ReportNo = main;
}

QString TMerge::DuplicateNotFoundText(const QString& dup) {
    return CannotFindRecordText + dup;
}

void TMerge::DeleteRecord(const QString& recordNo) {
    TMergeData& data = MergeData();
    data.dbMerge().ExecSQL(DeleteMasterRow.arg(
        data.MainTableName, data.DatabaseFieldName() + QStringLiteral(" = ") + QuotedStr(recordNo)));
}

void TMerge::DoProgress(int pos, int max, const QString& msg) {
    if (OnProgress)
        OnProgress(pos, max, msg);
}

void TMerge::LoadSelection() {
    FMainRecord.clear();
    FMergeSelectionList.clear();
    for (const TSelectionRow& row : MergeData().SelectionRows(KeyFieldName)) {
        if (row.Main)
            FMainRecord = row.RecordNo;
        else
            FMergeSelectionList.append(row.RecordNo);
    }
}

void TMerge::InitializeStatements() {
    MergeData().OpenSearch(FSearchStatement, EmptySearchCondition);
    MergeData().PrepareSelection();
}

void TMerge::LoadMergeTables() {
    MergeSettings().Validate();
    ContextInfoStatement();  // a malformed setting stops the program before any merge
}

// ---- runs ----

void TMerge::LoadMerge() {
    LoadSelection();
    FMergeSelectionSet = StringListToSet(FMergeSelectionList);
}

void TMerge::PerformMerge() {
    FExpectedErrors.clear();
    try {
        ClearMergeLogRec();
        auto groups = std::make_shared<TGroupList>();
        groups->Add(SelectionGroup());
        MergeGroups(groups, true);
        ShowMainRecord();
    } catch (...) {
        LogFailure(std::current_exception());
        throw;
    }
}

QStringList TMerge::SelectionGroup() {
    if (FMainRecord.isEmpty())
        throw EMNIMergeError(NoMainRecordText);
    QStringList group{FMainRecord};
    for (const TSelectionRow& row : MergeData().SelectionRows(MergeData().DatabaseFieldName())) {
        if (row.RecordNo != FMainRecord)
            group.append(row.RecordNo);
    }
    return group;
}

void TMerge::ShowMainRecord() {
    TQvMSQuery& search = MergeData().SearchDataSet();
    if (search.Active())
        search.Refresh();
    else
        search.Open();
    search.Locate(MergeData().DatabaseFieldName(), FMainRecord);
}

void TMerge::PerformAutoMerge(bool startAtFirstRecord) {
    FAutoMerge = true;
    const auto reset = qScopeGuard([this] { FAutoMerge = false; });
    MergeGroups(nullptr, startAtFirstRecord);
}

void TMerge::Validate() const {
    if (FDuplicatesSelectClause.isEmpty())
        throw EQvError(NoDuplicatesClauseText);
}

void TMerge::MergeGroups(std::shared_ptr<IGroupList> groups, bool startAtFirstRecord) {
    Canceled = false;
    FExpectedErrors.clear();
    ClearMergeLogRec();
    try {
        if (!groups) {
            DoProgress(0, 100, FindingDuplicatesText);
            FindGroupsOfDuplicates(startAtFirstRecord);
            groups = MergeData().Groups();
        }
        if (groups->GetCount() == 0)
            Hooks.ShowMessage(NoRecordsText);
        else
            MergeEachGroup(*groups);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        LogFailure(error);
        if (!IsExpected(error))
            Hooks.HandleException(error);
    }
    FinishRun();
}

void TMerge::MergeEachGroup(const IGroupList& groups) {
    FGroupCount = groups.GetCount();
    for (FGroupIndex = 0; FGroupIndex < FGroupCount; ++FGroupIndex) {
        // A failure row names only what failed in its own group.
        ClearMergeLogRec();
        // A connection string changed in ConnectLib takes effect from the next group on.
        MergeData().ConfigInfo().ForgetLookups();
        try {
            MergeRecords(QStringList(groups.GetItem(FGroupIndex)));
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            if (!IsExpected(error))
                throw;
            WriteMergeLog(error);
        }
        Hooks.ProcessMessages();
        if (Canceled)
            throw EMNIMergeError(CanceledText);
    }
}

void TMerge::FinishRun() {
    MergeData().ClearGroups();
    try {
        if (MergeData().SearchDataSet().Active())
            MergeData().SearchDataSet().Refresh();
    } catch (...) {
        Hooks.HandleException(std::current_exception());
    }
    Hooks.RestoreCursor();
    if (!FExpectedErrors.isEmpty())
        throw EMNIMergeError((CollectedErrorsText + FExpectedErrors.join(QStringLiteral("\r\n"))).trimmed());
}

void TMerge::LogFailure(std::exception_ptr error) noexcept {
    try {
        WriteMergeLog(error);
    } catch (...) {
        // The log cannot take the row: the user must still learn of both failures.
        Hooks.HandleException(std::current_exception());
    }
}

// ---- steps ----

void TMerge::MergeDuplicate(const QString& dup, const QString& main, const std::function<void()>& steps) {
    CheckRecordNumbers(dup, main);
    RunUnderLocks({main, dup}, steps);
}

void TMerge::RunUnderLocks(const QStringList& records, const std::function<void()>& steps) {
    TMergeData& data = MergeData();
    const QString condition = data.DatabaseFieldName() + QStringLiteral(" IN ") + StringListToSet(records);
    const TRecordLocks locks(RecordLockConnection(), data.MainTableName, condition);
    // A record that another workstation merged away before the lock came is gone now.
    const auto found = OpenQuery(
        data.dbMerge(), SelectRecordNumbers.arg(data.DatabaseFieldName(), data.MainTableName, condition));
    QStringList existing;
    for (; !found->Eof(); found->Next())
        existing.append(found->Fields(0).AsString());
    for (const QString& record : records) {
        if (!existing.contains(record, Qt::CaseInsensitive))
            throw EQvError(record == records.first() ? CannotFindRecordText + record
                                                     : DuplicateNotFoundText(record));
    }
    TTransaction transaction(data.dbMerge());
    steps();
    transaction.Commit();
}

TQvSQLDatabase& TMerge::RecordLockConnection() {
    TQvSQLDatabase& locks = MergeData().dbLocks();
    const QString& database = MergeData().dbMerge().ProgramName();
    if (locks.ProgramName() != database) {
        locks.Disconnect();
        locks.SetProgramName(database);
    }
    return locks;
}

void TMerge::ProgressStep(const QString& msg) {
    DoProgress(FProgressPosition, FProgressMax, msg);
    ++FProgressPosition;
}

std::unique_ptr<TQvMSQuery> TMerge::OpenMasterRow(const QString& recordNo) {
    TMergeData& data = MergeData();
    auto row = data.dbMerge().CreateDataSet();
    row->SetSQLText(SelectMasterRow.arg(data.MainTableName, data.DatabaseFieldName(), QuotedStr(recordNo)));
    row->Open();
    return row;
}

void TMerge::CheckRecordNumbers(const QString& dup, const QString& main) {
    // Rewriting references to a number that is empty would leave them pointing nowhere; merging
    // a record into itself would delete the record that everything then refers to.
    if (dup.isEmpty() || main.isEmpty())
        throw EQvError(NoRecordNumberText);
    if (dup.compare(main, Qt::CaseInsensitive) == 0)
        throw EQvError(MergedIntoItselfText.arg(dup));
}

QString TMerge::ContextInfoStatement() {
    // The marker goes into the statement as it stands, so nothing but its exact form is taken.
    static const QRegularExpression marker(QStringLiteral("^0[xX][0-9A-Fa-f]{32}$"));
    const QString value = MergeData()
                              .ConfigInfo()
                              .ReadString(QStringLiteral("Merge"), QStringLiteral("ContextInfo"), {})
                              .trimmed();
    if (value.isEmpty())
        return {};
    if (!marker.match(value).hasMatch())
        throw EQvError(BadContextInfoText);
    return SetContextInfo + value;
}

void TMerge::FindReplace(const QString& dup, const QString& main) {
    CheckRecordNumbers(dup, main);
    // References rewritten to a main record that is gone would point nowhere.
    if (OpenMasterRow(main)->IsEmpty())
        throw EQvError(CannotFindRecordText + main);
    if (const QString contextInfo = ContextInfoStatement(); !contextInfo.isEmpty())
        MergeData().dbMerge().ExecSQL(contextInfo);
    BeforeFindReplace(dup, main);
    const TMergeSettings& settings = MergeSettings();
    for (int module = 0; module < settings.ModuleCount(); ++module) {
        const QString moduleName = settings.GetModule(module);
        FMergeLogRec.ModuleName = moduleName;
        ProgressStep(FindReplaceCaption + moduleName);
        ConnectLockConnection(moduleName);
        for (int table = 0; table < settings.GetTableCount(module); ++table) {
            const QString tableName = settings.GetTable(module, table);
            FMergeLogRec.TableName = tableName;
            for (int field = 0; field < settings.GetFieldCount(module, table); ++field) {
                FMergeLogRec.FieldName = settings.GetField(module, table, field);
                ReplaceField(moduleName, tableName, FMergeLogRec.FieldName, dup, main);
            }
        }
    }
    FMergeLogRec.ModuleName.clear();
    FMergeLogRec.TableName.clear();
    FMergeLogRec.FieldName.clear();
}

void TMerge::ConnectLockConnection(const QString& module) {
    MergeData().dbTemp().ConnectAs(module);
}

void TMerge::ReplaceField(const QString& module, const QString& table, const QString& field,
                          const QString& dup, const QString& main) {
    const QString condition = field + QStringLiteral(" = ") + QuotedStr(dup);
    const TRecordLocks locks(MergeData().dbTemp(), module + QStringLiteral("..") + table, condition);
    MergeData().dbMerge().ExecSQL(UpdateReference.arg(module, table, field, QuotedStr(main), condition));
}

void TMerge::MergeRecord(const QString& dup, const QString& main) {
    const auto mainRow = OpenMasterRow(main);
    if (mainRow->IsEmpty())
        throw EQvError(CannotFindRecordText + main);
    mainRow->SetRecordLocksMake(false);  // MergeDuplicate holds the main row's lock
    const auto dupRow = OpenMasterRow(dup);
    CopyFieldValues(*mainRow, *dupRow);
}

void TMerge::CopyFieldValues(TDataSet& mainRow, TDataSet& dupRow) {
    bool editing = false;
    for (int i = 0; i < mainRow.FieldCount(); ++i) {
        TField& field = mainRow.Fields(i);
        if (MergeData().CanIgnore(field.FieldName()))
            continue;
        const TField* dupField = dupRow.IsEmpty() ? nullptr : dupRow.FindField(field.FieldName());
        const TFieldValue dupValue =
            dupField ? TFieldValue{dupField->Value(), dupField->DataType()} : TFieldValue{};
        if (!UseDuplicateValue(field.FieldName().toUpper(), {field.Value(), field.DataType()}, dupValue,
                               false))
            continue;
        if (!editing) {
            mainRow.Edit();
            editing = true;
        }
        field.SetValue(dupValue.Value);
    }
    if (editing)
        mainRow.Post();
}

void TMerge::WriteMergeLog(std::exception_ptr error) {
    QString callStack;
    FMergeLogRec.ErrCode = error ? 1 : 0;
    FMergeLogRec.ErrMessage = error ? ErrorMessage(error) : QString();
    if (error) {
        QStringList lines = CallStackLines(error);
        TrimCallStack(lines);
        callStack = lines.join(QStringLiteral("\r\n"));
        if (IsExpected(error))
            FExpectedErrors.append(FMergeLogRec.ErrMessage);
    }
    TMergeData& data = MergeData();
    const QString comment =
        data.CommentXML.isEmpty()
            ? QStringLiteral("NULL")
            : QString(data.CommentXML).replace(QStringLiteral("%s"), QuotedStr(FMergeLogRec.OldReportNo));
    data.dbMerge().ExecSQL(InsertMergeLog.arg(
        QuotedStr(UserName), QString::number(FMergeLogRec.ErrCode), QuotedStr(FMergeLogRec.ErrMessage),
        QuotedStr(callStack), QuotedStr(FMergeLogRec.ModuleName), QuotedStr(FMergeLogRec.TableName),
        QuotedStr(FMergeLogRec.FieldName), QuotedStr(FMergeLogRec.ReportNo),
        QuotedStr(FMergeLogRec.OldReportNo), QuotedStr(data.CurrentDatabase), comment,
        QuotedStr(NewUniqueKey())));
}

void TMerge::RemoveFromSelection(const QString& recordNo) {
    // An automatic merge runs without LoadSelection, which names the key column.
    MergeData().RemoveFromSelection(KeyFieldName.isEmpty() ? MergeData().DatabaseFieldName() : KeyFieldName,
                                    recordNo);
}

void TMerge::TrimCallStack(QStringList& lines) {
    const QString program = ProgramFileName();
    for (qsizetype i = lines.size() - 2; i >= 3; --i) {
        const QStringList columns = lines[i].split(u'|');
        const QString module = columns.value(2).trimmed();
        const QString unit = columns.value(3).trimmed();
        if (module.compare(program, Qt::CaseInsensitive) != 0 ||
            unit.compare(u"thememgr.pas", Qt::CaseInsensitive) == 0)
            lines.removeAt(i);
    }
}

QString TMerge::StringListToSet(const QStringList& list) {
    if (list.isEmpty())
        return QStringLiteral("('')");
    QStringList literals;
    for (const QString& entry : list)
        literals.append(QuotedStr(entry));
    return u'(' + literals.join(QStringLiteral(", ")) + u')';
}

// ---- groups of duplicates ----

void TMerge::FindGroupsOfDuplicates(bool startAtFirstRecord) {
    TMergeData& data = MergeData();
    data.ClearGroups();
    QString sql = FDuplicatesSelectClause;
    const TQvMSQuery& search = data.SearchDataSet();
    if (search.Active() && search.RecNo() >= 0 && !startAtFirstRecord)
        sql += u'\n' + GetStartCondition();
    if (FAutoMerge)
        sql += u'\n' + GetAutoMergeCondition();
    sql += u'\n' + FDuplicatesOrderClause;

    TQvMSQuery rows;
    rows.Name = QStringLiteral("Duplicates");
    rows.SetConnection(&data.dbMerge());
    rows.SetRecordLocksMake(false);
    rows.SetUniDirectional(true);
    rows.SetSQLText(sql);
    rows.Open();

    // The key is among the compare fields (maybe more than once) but never compared.
    const QString keyName = data.DatabaseFieldName();
    TField& key = rows.FieldByName(keyName);
    std::vector<TField*> compared;
    for (int i = 0; i < data.CompareFieldCount(); ++i) {
        if (data.GetCompareField(i).compare(keyName, Qt::CaseInsensitive) != 0)
            compared.push_back(&rows.FieldByName(data.GetCompareField(i)));
    }
    const auto sameAsFirst = [&](const std::vector<QVariant>& first) {
        for (size_t i = 0; i < compared.size(); ++i) {
            if (!SameCompareValue(compared[i]->Value(), first[i]))
                return false;
        }
        return true;
    };

    while (!rows.Eof()) {
        QStringList group{key.AsString()};
        std::vector<QVariant> first;
        for (const TField* field : compared)
            first.push_back(field->Value());
        rows.Next();
        while (!rows.Eof() && sameAsFirst(first)) {
            // A record the query returns again is not its own duplicate.
            if (!group.contains(key.AsString()))
                group.append(key.AsString());
            rows.Next();
        }
        data.AddGroup(group);
    }
}

void TMerge::ShowGroup(int index) {
    TMergeData& data = MergeData();
    data.SearchDataSet().Close();
    data.GroupIndex = data.GroupCount() == 0 ? -1 : std::clamp(index, 0, data.GroupCount() - 1);
    if (data.GroupIndex < 0)
        return;
    data.OpenSearch(FSearchStatement, data.MainTableName + u'.' + data.DatabaseFieldName() +
                                          QStringLiteral(" IN ") +
                                          StringListToSet(data.GetGroup(data.GroupIndex)));
}

void TMerge::FindNextGroupOfDuplicates() {
    const int count = MergeData().GroupCount();
    ShowGroup(count == 0 ? 0 : (MergeData().GroupIndex + 1) % count);
}

void TMerge::FindPreviousGroupOfDuplicates() {
    const int count = MergeData().GroupCount();
    ShowGroup(count == 0 ? 0 : (count + MergeData().GroupIndex - 1) % count);
}
