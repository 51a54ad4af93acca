#pragma once
// The fingerprint matcher of the records system (libCMTFP.so). A comparison opens a
// matcher handle, verifies two minutiae texts (UTF-16, null-terminated) and closes the
// handle; the score is 0 (nothing in common) to 100.

#include "recordtypes/OutsideLibrary.h"

extern "C" {
using TFP_Open = void* (*)();
// 0 when the score was written; any other value when the texts could not be compared.
using TFP_Verify = int (*)(void* handle, const char16_t* first, const char16_t* second, int* score);
using TFP_Close = void (*)(void* handle);
}

inline constexpr char FingerprintLibraryName[] = "CMTFP";

class TFingerprintLib {
public:
    // Loads the matcher from folder or, when the folder has none, through the system's
    // library search path; fails with EOutsideLibraryError.
    explicit TFingerprintLib(const QString& folder);

    // The score of first against second; fails with EOutsideLibraryError when the matcher
    // cannot compare them.
    int Compare(const QString& first, const QString& second) const;

private:
    TFP_Open FOpen = nullptr;
    TFP_Verify FVerify = nullptr;
    TFP_Close FClose = nullptr;
};

// The matcher of folder, loaded on first use and kept until the program ends.
const TFingerprintLib& FingerprintLib(const QString& folder);
