#pragma once
// The record types that the desktop program offers, registered by one call at its start in
// their fixed order: "Names", "Businesses", "Vehicles", "Vessels".

#include "recordtypes/ui/MergeUI.h"

void RegisterMergeUIClasses(TMergeUIRegistry& registry);
