#pragma once
// The window of the record-viewer stand-ins: one master record, read only, field by field.
// The row is read from the site that the running program uses: the site file that the
// program's own search finds, and the connection its ConnectLib names.

#include "recordtypes/OutsideEntryPoints.h"

#include <QString>

// A kind of master record and how to read one.
struct TMasterRecordKind {
    QString Caption;    // "Person", "Business", "Vehicle", "Vessel"
    QString ProgramId;  // the connection's program identifier
    QString Statement;  // selects the record by its number, given as :RecordNo
};

// Answers of ShowMasterRecord, which the libraries hand back as their result text.
inline const QString RecordShown = QStringLiteral("SHOWN");
inline const QString RecordNotFound = QStringLiteral("NOT FOUND");
inline const QString RecordNotRead = QStringLiteral("ERROR");
inline const QString NoWindowSystem = QStringLiteral("NO WINDOW SYSTEM");

// Opens a window (not modal) with the record and returns at once. The window says when the
// record is missing or cannot be read. Without a widget application there is no window.
QString ShowMasterRecord(const TMasterRecordKind& kind, const QString& recordNo, const QString& userName,
                         const QString& programName, TOwnerWindowHandle ownerWindow);
