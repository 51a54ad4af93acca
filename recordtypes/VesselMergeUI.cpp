#include "recordtypes/VesselMergeUI.h"

#include "recordtypes/RecordTypePictures.h"
#include "recordtypes/VesselMerge.h"
#include "search/VesselSearchFrame.h"

TVesselMergeUI::TVesselMergeUI(const TMergeUIContext& context)
    : TLookupChoicesOwner(context),
      TMergeUI(std::make_unique<TVesselMerge>(context.Environment),
               std::make_unique<TfraVesselSearch>(context.Search, FLookupChoices),
               RecordTypePicture(QStringLiteral("MHI"))) {}

QString TVesselMergeUI::GetAutoMergeWarning() const {
    return QStringLiteral(
        "This process will automatically progress through the vessel index and compare registration number, "
        "state, make, type and year "
        "(Records with blank fields are excluded.) If a match is found the records will be merged and "
        "associated records will be updated.\n\n"
        "!!! This action is not reversible !!!    Auto merge vessel records? ");
}

void TVesselMergeUI::FindRecordByIdentifier(const QString& recordNo) {
    Frame().Search(recordNo);
}

TfraVesselSearch& TVesselMergeUI::Frame() const {
    return static_cast<TfraVesselSearch&>(SearchFrame());
}
