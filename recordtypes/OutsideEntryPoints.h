#pragma once
// The entry points of the records system's outside libraries, as the program calls them and as
// the stand-ins in outside/ export them: a plain interface, free of the program's own code.

#include <cstdint>

// The window that the libraries' windows belong to, as a native window id.
using TOwnerWindowHandle = std::uintptr_t;

// The person library (libMNILib.so) and the business library (libMBILib.so): each exports
// SetAppHandle and one "Linked" function; texts are 8-bit in the system's encoding.
extern "C" {
// Gives the library the window that its windows belong to.
using TSetAppHandle = void (*)(TOwnerWindowHandle ownerWindow);
// Opens the record; result is a buffer of MasterRecordResultSize bytes for the library's
// answer, which is also returned.
using TMasterRecordLinked = const char* (*)(const char* recordNo, const char* userName,
                                            const char* programName, char* result);
}

inline constexpr int MasterRecordResultSize = 25;
inline constexpr char SetAppHandleEntryPoint[] = "SetAppHandle";
inline constexpr char MasterNameIndexLinkedEntryPoint[] = "MasterNameIndex_Linked";
inline constexpr char MasterBusinessIndexLinkedEntryPoint[] = "MasterBusinessIndex_Linked";

// The master-index library (libMasterIndexLib.so) exports one C function, GetMasterIndexes,
// answering the library's master-index object; the object and its index objects belong to the
// library and live as long as it is loaded. Texts are UTF-16, null-terminated.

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

// The fingerprint matcher (libCMTFP.so): a comparison opens a matcher handle, verifies two
// minutiae texts (UTF-16, null-terminated) and closes the handle; the score is 0 (nothing in
// common) to 100.
extern "C" {
using TFP_Open = void* (*)();
// 0 when the score was written; any other value when the texts could not be compared.
using TFP_Verify = int (*)(void* handle, const char16_t* first, const char16_t* second, int* score);
using TFP_Close = void (*)(void* handle);
}
