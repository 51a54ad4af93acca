#pragma once
// The vehicles' adapter, "Vehicles": the vehicle merge with the vehicle search frame.

#include "recordtypes/LookupChoicesOwner.h"

class TfraVehicleSearch;

class TVehicleMergeUI final : private TLookupChoicesOwner, public TMergeUI {
public:
    explicit TVehicleMergeUI(const TMergeUIContext& context);

    QString GetAutoMergeWarning() const override;
    // Searches the vehicle's number.
    void FindRecordByIdentifier(const QString& recordNo) override;

private:
    TfraVehicleSearch& Frame() const;
};
