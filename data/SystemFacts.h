#pragma once
// Facts of the machine and the running program that the lock rows and the login use.

#include <QString>

// The machine's host name.
QString ComputerName();
// The operating-system account that runs the program.
QString OsUserName();
// The program's file name without its folder.
QString ProgramFileName();
// The program's version, compiled in (the version resource of the Windows program).
QString ProgramVersion();
