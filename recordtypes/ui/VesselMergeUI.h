#pragma once
// The vessels' adapter, "Vessels": the vessel merge with the vessel search frame.

#include "recordtypes/ui/LookupChoicesOwner.h"
#include "search/ui/faVesselSearch.h"

class TVesselMergeUI final : private TLookupChoicesOwner, public TFrameMergeUI<TfraVesselSearch> {
public:
    explicit TVesselMergeUI(const TMergeUIContext& context);
};
