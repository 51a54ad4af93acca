#include "recordtypes/ui/MBIMergeUI.h"

#include "recordtypes/MBIMerge.h"

namespace {

const QString AutoMergeWarning = QStringLiteral(
    "This process will automatically progress through the MBI and compare Business, Active/In Business, "
    "Business Type, Street Number, Street Direction, Street, Suite, City, State and Zip code. (Records with "
    "blank fields are excluded.) If a match is found the records will be merged and associated records will "
    "be updated.\n\n"
    "!!! This action is not reversible !!!    Auto Merge MBI Records? ");

}  // namespace

TMbiMergeUI::TMbiMergeUI(const TMergeUIContext& context)
    : TFrameMergeUI(std::make_unique<TMbiMerge>(context.Environment),
                    std::make_unique<TfraMBISearch>(context.Search), QStringLiteral("MBI"), AutoMergeWarning,
                    &TfraMBISearch::SearchForMBINumber) {}
