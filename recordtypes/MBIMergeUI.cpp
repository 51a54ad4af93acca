#include "recordtypes/MBIMergeUI.h"

#include "recordtypes/MBIMerge.h"
#include "recordtypes/RecordTypePictures.h"
#include "search/faMBISearch.h"

TMbiMergeUI::TMbiMergeUI(const TMergeUIContext& context)
    : TMergeUI(std::make_unique<TMbiMerge>(context.Environment),
               std::make_unique<TfraMBISearch>(context.Search), RecordTypePicture(QStringLiteral("MBI"))) {}

QString TMbiMergeUI::GetAutoMergeWarning() const {
    return QStringLiteral(
        "This process will automatically progress through the MBI and compare Business, Active/In Business, "
        "Business Type, Street Number, Street Direction, Street, Suite, City, State and Zip code. (Records "
        "with blank fields are excluded.) If a match is found the records will be merged and associated "
        "records will be updated.\n\n"
        "!!! This action is not reversible !!!    Auto Merge MBI Records? ");
}

void TMbiMergeUI::FindRecordByIdentifier(const QString& recordNo) {
    Frame().SearchForMBINumber(recordNo);
}

TfraMBISearch& TMbiMergeUI::Frame() const {
    return static_cast<TfraMBISearch&>(SearchFrame());
}
