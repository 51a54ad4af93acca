#pragma once
// The persons' adapter, "Names": the person merge with the person search frame.

#include "recordtypes/LookupChoicesOwner.h"

class TfraMniSearch;

class TMniMergeUI final : private TLookupChoicesOwner, public TMergeUI {
public:
    explicit TMniMergeUI(const TMergeUIContext& context);

    QString GetAutoMergeWarning() const override;
    // Searches the person's number.
    void FindRecordByIdentifier(const QString& recordNo) override;

private:
    TfraMniSearch& Frame() const;
};
