// The person library: opens a person of MNI.

#include "outside/LinkedRecordLib.h"
#include "outside/OutsideExport.h"
#include "recordtypes/OutsideEntryPoints.h"

#include <type_traits>

ZUD_OUTSIDE_EXPORT const char* MasterNameIndex_Linked(const char* recordNo, const char* userName,
                                                      const char* programName, char* result) {
    static const TMasterRecordKind person{QStringLiteral("Person"), QStringLiteral("MNI"),
                                          QStringLiteral("SELECT * FROM MNI WHERE ECSOID = :RecordNo")};
    return ShowLinkedRecord(person, recordNo, userName, programName, result);
}
static_assert(std::is_same_v<decltype(&MasterNameIndex_Linked), TMasterRecordLinked>);
