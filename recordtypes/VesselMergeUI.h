#pragma once
// The vessels' adapter, "Vessels": the vessel merge with the vessel search frame.

#include "recordtypes/LookupChoicesOwner.h"

class TfraVesselSearch;

class TVesselMergeUI final : private TLookupChoicesOwner, public TMergeUI {
public:
    explicit TVesselMergeUI(const TMergeUIContext& context);

    QString GetAutoMergeWarning() const override;
    // Searches the vessel's number.
    void FindRecordByIdentifier(const QString& recordNo) override;

private:
    TfraVesselSearch& Frame() const;
};
