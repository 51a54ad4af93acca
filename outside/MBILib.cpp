// The business library: opens a business of MBI.

#include "outside/LinkedRecordLib.h"
#include "outside/OutsideExport.h"
#include "recordtypes/OutsideEntryPoints.h"

#include <type_traits>

ZUD_OUTSIDE_EXPORT const char* MasterBusinessIndex_Linked(const char* recordNo, const char* userName,
                                                          const char* programName, char* result) {
    static const TMasterRecordKind business{QStringLiteral("Business"), QStringLiteral("MBI"),
                                            QStringLiteral("SELECT * FROM MBI WHERE ECSOBID = :RecordNo")};
    return ShowLinkedRecord(business, recordNo, userName, programName, result);
}
static_assert(std::is_same_v<decltype(&MasterBusinessIndex_Linked), TMasterRecordLinked>);
