#pragma once
// The businesses' adapter, "Businesses": the business merge with the business search frame.

#include "recordtypes/MergeUI.h"
#include "search/faMBISearch.h"

class TMbiMergeUI final : public TFrameMergeUI<TfraMBISearch> {
public:
    explicit TMbiMergeUI(const TMergeUIContext& context);
};
