#include "recordtypes/ui/MNIMergeUI.h"

#include "recordtypes/MNIMerge.h"

namespace {

const QString AutoMergeWarning = QStringLiteral(
    "This process will automatically progress through the MNI and compare Last, First, Middle, DOB, Race, "
    "Sex. "
    "(Records with blank fields are excluded.) If a match is found the records will be merged and associated "
    "records will be updated.\n\n"
    "!!! This action is not reversible !!!    Auto Merge MNI Records? ");

}  // namespace

TMniMergeUI::TMniMergeUI(const TMergeUIContext& context)
    : TLookupChoicesOwner(context),
      TFrameMergeUI(std::make_unique<TMniMerge>(context.ReadSetting, context.Environment),
                    std::make_unique<TfraMniSearch>(context.Search, FLookupChoices), QStringLiteral("MNI"),
                    AutoMergeWarning, &TfraMniSearch::SearchForMniNumber) {}
