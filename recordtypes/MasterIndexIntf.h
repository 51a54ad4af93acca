#pragma once
// The master-index library of the records system (libMasterIndexLib.so), which opens
// vehicles and vessels in the records system's viewer. It exports one C function,
// GetMasterIndexes, answering the library's master-index object; the object and its index
// objects belong to the library and live as long as it is loaded. Texts are UTF-16,
// null-terminated.

#include "recordtypes/OutsideLibrary.h"

// The index of one kind of record: vehicles or vessels.
class IMasterIndex {
public:
    virtual void ShowRecord(const char16_t* recordNo) = 0;

protected:
    ~IMasterIndex() = default;
};

class IMasterIndexes {
public:
    // 0 when the object is ready to be given its owner window.
    virtual int Initialize() = 0;
    virtual IMasterIndex* VehicleIndex() = 0;
    virtual IMasterIndex* VesselIndex() = 0;
    virtual void SetUserName(const char16_t* userName) = 0;
    virtual void SetOwnerWindow(TOwnerWindowHandle ownerWindow) = 0;

protected:
    ~IMasterIndexes() = default;
};

extern "C" {
using TGetMasterIndexes = IMasterIndexes* (*)();
}
inline constexpr char GetMasterIndexesEntryPoint[] = "GetMasterIndexes";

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
