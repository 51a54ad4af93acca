#pragma once
// The person library (libMNILib.so) and the business library (libMBILib.so) of the records
// system: each opens one master record in the records system's viewer. Both export
// SetAppHandle and one "Linked" function; texts are 8-bit in the system's encoding.

#include "recordtypes/OutsideLibrary.h"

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

class TMasterRecordLib {
public:
    TMasterRecordLib(QString libraryName, const char* linkedEntryPoint)
        : FLibraryName(std::move(libraryName)), FLinkedEntryPoint(linkedEntryPoint) {}
    TMasterRecordLib(const TMasterRecordLib&) = delete;
    TMasterRecordLib& operator=(const TMasterRecordLib&) = delete;

    // Opens a record through the library of folder; the library's answer is not used. A call
    // made while an earlier one has not returned does nothing. Fails with EOutsideLibraryError
    // when the library is missing, cannot be loaded or lacks an entry point.
    void ShowRecord(const QString& folder, const QString& recordNo, const QString& userName,
                    const QString& programName);

private:
    QString FLibraryName;
    const char* FLinkedEntryPoint;
    bool FBusy = false;
};

// The process's bindings of the two libraries.
TMasterRecordLib& MNILib();
TMasterRecordLib& MBILib();
