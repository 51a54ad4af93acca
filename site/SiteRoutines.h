#pragma once
// The records system's own stored procedures and functions, for the embedded backend:
// login and passwords, next numbers, current address and phone, unique ids, dates and ages.
// Embedded sessions take the functions when they open: register before the first one.

// Registers every routine of the site; calling it again changes nothing.
void RegisterSiteRoutines();

// The parts of RegisterSiteRoutines, one per source file.
void RegisterLoginRoutines();
void RegisterRecordRoutines();
void RegisterDateRoutines();
