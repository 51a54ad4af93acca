#include "recordtypes/ui/VesselMergeUI.h"

#include "recordtypes/VesselMerge.h"

namespace {

const QString AutoMergeWarning = QStringLiteral(
    "This process will automatically progress through the vessel index and compare registration number, "
    "state, make, type and year (Records "
    "with blank fields are excluded.) If a match is found the records will be merged and associated records "
    "will be updated.\n\n"
    "!!! This action is not reversible !!!    Auto merge vessel records? ");

}  // namespace

TVesselMergeUI::TVesselMergeUI(const TMergeUIContext& context)
    : TLookupChoicesOwner(context),
      TFrameMergeUI(std::make_unique<TVesselMerge>(context.Environment),
                    std::make_unique<TfraVesselSearch>(context.Search, FLookupChoices), QStringLiteral("MHI"),
                    AutoMergeWarning, &TfraVesselSearch::Search) {}
