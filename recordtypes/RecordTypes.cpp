#include "recordtypes/RecordTypes.h"

#include "recordtypes/MBIMerge.h"
#include "recordtypes/MNIMerge.h"
#include "recordtypes/VehicleMerge.h"
#include "recordtypes/VesselMerge.h"

const QStringList& RecordTypeCaptions() {
    static const QStringList captions = {QStringLiteral("Names"), QStringLiteral("Businesses"),
                                         QStringLiteral("Vehicles"), QStringLiteral("Vessels")};
    return captions;
}

std::unique_ptr<TMerge> CreateRecordTypeMerge(const QString& caption, const TSharedSettingReader& readSetting,
                                              TSiteEnvironment environment) {
    switch (RecordTypeCaptions().indexOf(caption)) {
        case 0:
            return std::make_unique<TMniMerge>(readSetting, std::move(environment));
        case 1:
            return std::make_unique<TMbiMerge>(std::move(environment));
        case 2:
            return std::make_unique<TVehicleMerge>(std::move(environment));
        case 3:
            return std::make_unique<TVesselMerge>(std::move(environment));
        default:
            return nullptr;
    }
}
