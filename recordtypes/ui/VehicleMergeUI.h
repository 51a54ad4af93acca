#pragma once
// The vehicles' adapter, "Vehicles": the vehicle merge with the vehicle search frame.

#include "recordtypes/ui/LookupChoicesOwner.h"
#include "search/ui/faVehicleSearch.h"

class TVehicleMergeUI final : private TLookupChoicesOwner, public TFrameMergeUI<TfraVehicleSearch> {
public:
    explicit TVehicleMergeUI(const TMergeUIContext& context);
};
