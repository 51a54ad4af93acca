#pragma once
// Optional texts that describe the running program. The program sets none of them, so that
// every reader falls back to the version data of the program's file; a program built on the
// same shell may name itself here instead.

#include <QStringList>

struct TQvApplicationInfo {
    QString ReportTypeName;
    // When empty, readers take the FileDescription of the version data.
    QString LongName;
    QString ShortName;
    // When empty, readers take the ProductName of the version data.
    QString LongGroupName;
    QString ReportNumberPrefix;
    QString ShortGroupName;
    int Variation = 0;
    QStringList ConfigStrings;
    QString HelpFileName;
};
