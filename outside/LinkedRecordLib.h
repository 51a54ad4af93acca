#pragma once
// What the person and business libraries share: SetAppHandle (exported by this unit) and
// the body of their "Linked" entry point.

#include "outside/RecordViewer.h"

// Shows the record (texts in the system's 8-bit encoding) and writes the answer, cut to fit,
// into result, a buffer of MasterRecordResultSize bytes; returns result. Never throws.
const char* ShowLinkedRecord(const TMasterRecordKind& kind, const char* recordNo, const char* userName,
                             const char* programName, char* result);
