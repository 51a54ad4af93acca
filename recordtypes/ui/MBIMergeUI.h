#pragma once
// The businesses' adapter, "Businesses": the business merge with the business search frame.

#include "recordtypes/ui/MergeUI.h"
#include "search/ui/faMBISearch.h"

class TMbiMergeUI final : public TFrameMergeUI<TfraMBISearch> {
public:
    explicit TMbiMergeUI(const TMergeUIContext& context);
};
