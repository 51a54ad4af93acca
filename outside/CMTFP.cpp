// The fingerprint matcher's entry points. A handle is a matcher session; verifying reads both
// minutiae texts (site/Minutiae.h) and scores them with TFingerprintMatcher.

#include "outside/FingerprintMatcher.h"
#include "outside/OutsideExport.h"
#include "recordtypes/OutsideEntryPoints.h"

#include <new>
#include <type_traits>

namespace {

// Results of FP_Verify.
enum TVerifyResult { Verified = 0, BadArguments = 1, MalformedMinutiae = 2 };

// The matcher keeps nothing between comparisons; a session only makes the handle.
struct TMatcherSession {};

}  // namespace

ZUD_OUTSIDE_EXPORT void* FP_Open() {
    return new (std::nothrow) TMatcherSession;
}

ZUD_OUTSIDE_EXPORT int FP_Verify(void* handle, const char16_t* first, const char16_t* second, int* score) {
    if (!handle || !first || !second || !score)
        return BadArguments;
    try {
        *score = TFingerprintMatcher::Score(ParseMinutiae(QString::fromUtf16(first)),
                                            ParseMinutiae(QString::fromUtf16(second)));
        return Verified;
    } catch (...) {
        return MalformedMinutiae;
    }
}

ZUD_OUTSIDE_EXPORT void FP_Close(void* handle) {
    delete static_cast<TMatcherSession*>(handle);
}

static_assert(std::is_same_v<decltype(&FP_Open), TFP_Open> &&
              std::is_same_v<decltype(&FP_Verify), TFP_Verify> &&
              std::is_same_v<decltype(&FP_Close), TFP_Close>);
