#pragma once
// The person library (libMNILib.so) and the business library (libMBILib.so) of the records
// system: each opens one master record in the records system's viewer (entry points in
// OutsideEntryPoints.h).

#include "recordtypes/OutsideLibrary.h"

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
