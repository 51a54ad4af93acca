#pragma once
// The master-index library of the records system (libMasterIndexLib.so), which opens
// vehicles and vessels in the records system's viewer (entry points in OutsideEntryPoints.h).

#include "recordtypes/OutsideLibrary.h"

// The process's one wrapper of the master-index library.
class IMasterIndexLib {
public:
    virtual ~IMasterIndexLib() = default;
    // The library's master-index object, initialised and given the owner window afresh on
    // every request.
    virtual IMasterIndexes& MasterIndexes() = 0;
};

// The wrapper of the library in folder, made on first use; fails with EOutsideLibraryError
// carrying the system's message when the library cannot be loaded or lacks GetMasterIndexes.
IMasterIndexLib& MasterIndexLib(const QString& folder);
