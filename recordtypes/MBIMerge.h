#pragma once
// The businesses record type: the master business index, table MBI of database MBI, keyed
// by ECSOBID. Its own step moves the duplicate's links to vehicles and vessels.

#include "recordtypes/PlainRecordMerge.h"

class TMbiMerge final : public TPlainRecordMerge {
public:
    explicit TMbiMerge(TSiteEnvironment environment = TSiteEnvironment::System());

    // The duplicates query as the merge sends it, its ordering, and what an automatic merge adds.
    static const QString& DuplicatesSelect();
    static const QString& DuplicatesOrder();
    static const QString& AutoMergeConditionText();

    QString GetAutoMergeCondition() override;
    QString GetStartCondition() override;
    void LoadCompareFields() override;
    void LoadIncludeFields() override;
    void LoadIgnoreFields() override;
    // Opens the current search row's business in the business library.
    void ViewRecordExecute() override;

protected:
    void MergeSupportingRows(const QString& dup, const QString& main) override;
};
