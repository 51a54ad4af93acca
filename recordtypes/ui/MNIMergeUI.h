#pragma once
// The persons' adapter, "Names": the person merge with the person search frame.

#include "recordtypes/ui/LookupChoicesOwner.h"
#include "search/ui/faMniSearch.h"

class TMniMergeUI final : private TLookupChoicesOwner, public TFrameMergeUI<TfraMniSearch> {
public:
    explicit TMniMergeUI(const TMergeUIContext& context);
};
