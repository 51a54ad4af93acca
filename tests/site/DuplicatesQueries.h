#pragma once
// The duplicates queries of the four record types, as the merges send them.

#include "recordtypes/MBIMerge.h"
#include "recordtypes/MNIMerge.h"
#include "recordtypes/VehicleMerge.h"
#include "recordtypes/VesselMerge.h"

namespace DuplicatesQueries {

inline const QString Persons =
    TMniMerge::DuplicatesSelect() + QStringLiteral("\r\n") + TMniMerge::DuplicatesOrder();
// The business query without its ordering, so that the automatic merge's condition can follow.
inline const QString Businesses = TMbiMerge::DuplicatesSelect();
inline const QString BusinessAutoMergeCondition = TMbiMerge::AutoMergeConditionText();
inline const QString BusinessOrder = TMbiMerge::DuplicatesOrder();
inline const QString Vehicles = TVehicleMerge::DuplicatesQuery();
inline const QString Vessels = TVesselMerge::DuplicatesQuery();

}  // namespace DuplicatesQueries
