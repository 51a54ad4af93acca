#pragma once
// The fingerprint matcher of the records system (libCMTFP.so), entry points in
// OutsideEntryPoints.h.

#include "recordtypes/OutsideLibrary.h"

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
