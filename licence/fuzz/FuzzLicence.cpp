// libFuzzer target: arbitrary bytes through the completeness test and the parser in
// both formats. Built with ZUD_FUZZ and run by scripts/fuzz.sh.
#include "licence/fuzz/LicenceFuzzCheck.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // No tag file: the default tags apply.
    const QString failure = CheckLicenceInput(
        QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)), {});
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "licence fuzz check failed: %s\n", qPrintable(failure));
        std::abort();
    }
    return 0;
}
