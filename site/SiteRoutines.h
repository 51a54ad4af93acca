#pragma once
// The records system's own stored procedures and functions, for the embedded backend:
// login and passwords, next numbers, current address and phone, unique ids, dates and ages.
// Embedded sessions take the functions when they open: register before the first one.

#include "data/embedded/EmbeddedRoutines.h"

// Registers every routine of the site; calling it again changes nothing.
void RegisterSiteRoutines();

// The parts of RegisterSiteRoutines, one per source file, and what they share.
void RegisterLoginRoutines();
void RegisterRecordRoutines();
void RegisterDateRoutines();

// A parameter's value by name.
QVariant& ParamValue(TParams& params, const char* name);
// An integer shared setting (Cfg..SHAREDINI), or fallback when it is missing or not a number.
int SharedIntegerSetting(TEmbeddedDatabase& db, const QString& group, const QString& id, int fallback);
