#pragma once
// The records system's outside libraries: shared libraries in the site's library folder
// (the site file's [Paths] LibPath), loaded when first needed and kept until the program
// ends. Each file is named by this platform's rule for shared libraries: the library
// MNILib is the file libMNILib.so.

#include "data/QvErrors.h"
#include "recordtypes/OutsideEntryPoints.h"

#include <QString>

#include <functional>

// An outside library is missing, cannot be loaded, or lacks an entry point.
class EOutsideLibraryError : public EQvError {
public:
    using EQvError::EQvError;
};

// The file of the library name in folder, as a clean absolute path.
QString OutsideLibraryPath(const QString& folder, const QString& name);

// The desktop program names its application or main window here; without it the
// libraries are given 0, and their windows belong to no other window.
void SetOwnerWindowProvider(std::function<TOwnerWindowHandle()> provider);
TOwnerWindowHandle OwnerWindow();

// A text for the libraries' wide-text parameters: UTF-16, null-terminated, valid while text is.
inline const char16_t* WideText(const QString& text) {
    return reinterpret_cast<const char16_t*>(text.utf16());
}
