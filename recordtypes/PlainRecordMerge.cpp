#include "recordtypes/PlainRecordMerge.h"

void TPlainRecordMerge::MergeRecords(const QStringList& group) {
    const QString& main = group.first();
    StartGroupProgress(group.size(), 6, 1);
    for (const QString& dup : group.mid(1)) {
        ProgressStep(CachingLogDataCaption);
        MergeDuplicate(dup, main, [&] {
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
        });
        RemoveFromSelection(dup);
    }
    RemoveFromSelection(main);
    FMergeLogRec.OldReportNo.clear();
    FMergeLogRec.ReportNo.clear();
    ProgressStep(DoneCaption);
}
