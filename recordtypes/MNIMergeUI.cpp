#include "recordtypes/MNIMergeUI.h"

#include "recordtypes/MNIMerge.h"
#include "recordtypes/RecordTypePictures.h"
#include "search/faMniSearch.h"

TMniMergeUI::TMniMergeUI(const TMergeUIContext& context)
    : TLookupChoicesOwner(context),
      TMergeUI(std::make_unique<TMniMerge>(context.ReadSetting, context.Environment),
               std::make_unique<TfraMniSearch>(context.Search, FLookupChoices),
               RecordTypePicture(QStringLiteral("MNI"))) {}

QString TMniMergeUI::GetAutoMergeWarning() const {
    return QStringLiteral(
        "This process will automatically progress through the MNI and compare Last, First, Middle, DOB, "
        "Race, Sex. (Records with blank fields are excluded.) If a match is found the records will be "
        "merged and associated records will be updated.\n\n"
        "!!! This action is not reversible !!!    Auto Merge MNI Records? ");
}

void TMniMergeUI::FindRecordByIdentifier(const QString& recordNo) {
    Frame().SearchForMniNumber(recordNo);
}

TfraMniSearch& TMniMergeUI::Frame() const {
    return static_cast<TfraMniSearch&>(SearchFrame());
}
