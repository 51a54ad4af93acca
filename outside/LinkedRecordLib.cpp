#include "outside/LinkedRecordLib.h"

#include "outside/OutsideExport.h"
#include "recordtypes/OutsideEntryPoints.h"

#include <cstring>
#include <type_traits>

namespace {

TOwnerWindowHandle& AppHandle() {
    static TOwnerWindowHandle handle = 0;
    return handle;
}

}  // namespace

ZUD_OUTSIDE_EXPORT void SetAppHandle(TOwnerWindowHandle ownerWindow) {
    AppHandle() = ownerWindow;
}
static_assert(std::is_same_v<decltype(&SetAppHandle), TSetAppHandle>);

const char* ShowLinkedRecord(const TMasterRecordKind& kind, const char* recordNo, const char* userName,
                             const char* programName, char* result) {
    QByteArray answer;
    try {
        answer = ShowMasterRecord(kind, QString::fromLocal8Bit(recordNo), QString::fromLocal8Bit(userName),
                                  QString::fromLocal8Bit(programName), AppHandle())
                     .toLocal8Bit();
    } catch (...) {
        answer = RecordNotRead.toLocal8Bit();
    }
    if (result) {
        const size_t length = std::min<size_t>(answer.size(), MasterRecordResultSize - 1);
        std::memcpy(result, answer.constData(), length);
        result[length] = '\0';
    }
    return result;
}
