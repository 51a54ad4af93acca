#include "recordtypes/PlainRecordMerge.h"

#include "recordtypes/Transaction.h"

#include <optional>

void TPlainRecordMerge::MergeRecords(const QStringList& group) {
    const QString& main = group.first();
    StartGroupProgress(group.size(), 6, 1);
    const bool ownTransactions = FSteps.TransactionPerDuplicate && !MergeData().dbMerge().InTransaction();
    for (const QString& dup : group.mid(1)) {
        std::optional<TTransaction> transaction;
        if (ownTransactions)
            transaction.emplace(MergeData().dbMerge());
        ProgressStep(CachingLogDataCaption);
        CacheLogData(dup, main);
        ProgressStep(FSteps.FindReplace);
        FindReplace(dup, main);
        ProgressStep(FSteps.SupportingRows);
        MergeSupportingRows(dup, main);
        ProgressStep(FSteps.MergeRecord);
        MergeRecord(dup, main);
        ProgressStep(WriteLogRecordCaption);
        WriteMergeLog();
        ProgressStep(FSteps.DeleteRecord);
        DeleteRecord(dup);
        if (transaction)
            transaction->Commit();
        RemoveFromSelection(dup);
    }
    RemoveFromSelection(main);
    FMergeLogRec.OldReportNo.clear();
    FMergeLogRec.ReportNo.clear();
    ProgressStep(DoneCaption);
}
