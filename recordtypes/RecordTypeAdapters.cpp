#include "recordtypes/RecordTypeAdapters.h"

void RegisterMergeUIClasses(TMergeUIRegistry& registry) {
    (void)registry;
}
