#pragma once
// The vessels record type: the master vessel index, table MasterIndexes.Vessel of database
// VAZ, keyed by MHINo. It follows the vehicle merge with fewer tables to re-key, and each
// duplicate's steps commit together or not at all.

#include "recordtypes/PlainRecordMerge.h"

class TVesselMerge final : public TPlainRecordMerge {
public:
    explicit TVesselMerge(TSiteEnvironment environment = TSiteEnvironment::System());

    // The duplicates query as the merge sends it, with its ordering.
    static const QString& DuplicatesQuery();

    void LoadCompareFields() override;
    void LoadIncludeFields() override;
    void LoadIgnoreFields() override;
    // Opens the current search row's vessel in the master-index library.
    void ViewRecordExecute() override;

protected:
    void MergeSupportingRows(const QString& dup, const QString& main) override;
};
