#pragma once
// The vehicles record type: the master vehicle index, table MasterIndexes.Vehicle of database
// VAZ, keyed by MVINo. Its own step re-keys the vehicle's detail and link rows, which refer
// to it by its unique key.

#include "recordtypes/PlainRecordMerge.h"

class TMasterKeys;

class TVehicleMerge final : public TPlainRecordMerge {
public:
    explicit TVehicleMerge(TSiteEnvironment environment = TSiteEnvironment::System());

    // The duplicates query as the merge sends it, with its ordering.
    static const QString& DuplicatesQuery();

    void LoadCompareFields() override;
    void LoadIncludeFields() override;
    void LoadIgnoreFields() override;
    // Opens the current search row's vehicle in the master-index library.
    void ViewRecordExecute() override;

protected:
    void MergeSupportingRows(const QString& dup, const QString& main) override;

private:
    // Fills the main vehicle's commercial data from the duplicate's, or hands it the duplicate's.
    void MergeCommercialData(const TMasterKeys& keys);
};
