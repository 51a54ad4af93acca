#pragma once
// The vehicles' adapter, "Vehicles": the vehicle merge with the vehicle search frame.

#include "recordtypes/LookupChoicesOwner.h"
#include "search/VehicleSearchFrame.h"

class TVehicleMergeUI final : private TLookupChoicesOwner, public TFrameMergeUI<TfraVehicleSearch> {
public:
    explicit TVehicleMergeUI(const TMergeUIContext& context);
};
