#include "recordtypes/ui/RecordTypeAdapters.h"

#include "recordtypes/ui/MBIMergeUI.h"
#include "recordtypes/ui/MNIMergeUI.h"
#include "recordtypes/ui/VehicleMergeUI.h"
#include "recordtypes/ui/VesselMergeUI.h"

void RegisterMergeUIClasses(TMergeUIRegistry& registry) {
    registry.RegisterMergeUIClass(QStringLiteral("Names"), MergeUIClass<TMniMergeUI>());
    registry.RegisterMergeUIClass(QStringLiteral("Businesses"), MergeUIClass<TMbiMergeUI>());
    registry.RegisterMergeUIClass(QStringLiteral("Vehicles"), MergeUIClass<TVehicleMergeUI>());
    registry.RegisterMergeUIClass(QStringLiteral("Vessels"), MergeUIClass<TVesselMergeUI>());
}
