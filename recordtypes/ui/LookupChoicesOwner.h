#pragma once
// The lists of choices that a record type's search frame offers, opened before the frame is
// made and kept until after it is gone: an adapter takes this as its first base, before
// TMergeUI, since bases are made in their order and freed in the opposite one.

#include "data/dmMastCfg.h"
#include "recordtypes/ui/MergeUI.h"
#include "search/LookupChoicesDataModule.h"

class TLookupChoicesOwner {
protected:
    explicit TLookupChoicesOwner(const TMergeUIContext& context)
        : FLookupChoices(context.Search.MastCfg.QvConfigInfo()) {
        FLookupChoices.Open();
    }

    TLookupChoicesData FLookupChoices;
};
