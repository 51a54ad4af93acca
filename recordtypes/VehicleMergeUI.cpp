#include "recordtypes/VehicleMergeUI.h"

#include "recordtypes/RecordTypePictures.h"
#include "recordtypes/VehicleMerge.h"
#include "search/VehicleSearchFrame.h"

TVehicleMergeUI::TVehicleMergeUI(const TMergeUIContext& context)
    : TLookupChoicesOwner(context),
      TMergeUI(std::make_unique<TVehicleMerge>(context.Environment),
               std::make_unique<TfraVehicleSearch>(context.Search, FLookupChoices),
               RecordTypePicture(QStringLiteral("MVI"))) {}

QString TVehicleMergeUI::GetAutoMergeWarning() const {
    return QStringLiteral(
        "This process will automatically progress through the vehicle index and compare tag, state, make, "
        "model and year "
        "(Records with blank fields are excluded.) If a match is found the records will be merged and "
        "associated records will be updated.\n\n"
        "!!! This action is not reversible !!!    Auto merge vehicle records? ");
}

void TVehicleMergeUI::FindRecordByIdentifier(const QString& recordNo) {
    Frame().Search(recordNo);
}

TfraVehicleSearch& TVehicleMergeUI::Frame() const {
    return static_cast<TfraVehicleSearch&>(SearchFrame());
}
