#include "recordtypes/RecordTypeAdapters.h"

#include "recordtypes/MBIMergeUI.h"
#include "recordtypes/MNIMergeUI.h"
#include "recordtypes/VehicleMergeUI.h"
#include "recordtypes/VesselMergeUI.h"

void RegisterMergeUIClasses(TMergeUIRegistry& registry) {
    registry.RegisterMergeUIClass(QStringLiteral("Names"), MergeUIClass<TMniMergeUI>());
    registry.RegisterMergeUIClass(QStringLiteral("Businesses"), MergeUIClass<TMbiMergeUI>());
    registry.RegisterMergeUIClass(QStringLiteral("Vehicles"), MergeUIClass<TVehicleMergeUI>());
    registry.RegisterMergeUIClass(QStringLiteral("Vessels"), MergeUIClass<TVesselMergeUI>());
}
