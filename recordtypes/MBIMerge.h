#pragma once
// The businesses record type: the master business index, table MBI of database MBI, keyed
// by ECSOBID. Its own step moves the duplicate's links to vehicles and vessels.

#include "recordtypes/PlainRecordMerge.h"

class TMbiMerge final : public TPlainRecordMerge {
public:
    explicit TMbiMerge(TSiteEnvironment environment = TSiteEnvironment::System());

    QString GetAutoMergeCondition() override;
    QString GetStartCondition() override;
    void BeforeFindReplace(const QString&, const QString&) override {}
    void LoadCompareFields() override;
    void LoadIncludeFields() override;
    void LoadIgnoreFields() override;
    void InitializeStatements() override;
    // Opens the current search row's business in the business library.
    void ViewRecordExecute() override;

protected:
    void MergeSupportingRows(const QString& dup, const QString& main) override;
};
