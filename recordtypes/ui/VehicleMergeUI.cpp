#include "recordtypes/ui/VehicleMergeUI.h"

#include "recordtypes/VehicleMerge.h"

namespace {

const QString AutoMergeWarning = QStringLiteral(
    "This process will automatically progress through the vehicle index and compare tag, state, make, model "
    "and year (Records "
    "with blank fields are excluded.) If a match is found the records will be merged and associated records "
    "will be updated.\n\n"
    "!!! This action is not reversible !!!    Auto merge vehicle records? ");

}  // namespace

TVehicleMergeUI::TVehicleMergeUI(const TMergeUIContext& context)
    : TLookupChoicesOwner(context),
      TFrameMergeUI(std::make_unique<TVehicleMerge>(context.Environment),
                    std::make_unique<TfraVehicleSearch>(context.Search, FLookupChoices),
                    QStringLiteral("MVI"), AutoMergeWarning, &TfraVehicleSearch::Search) {}
