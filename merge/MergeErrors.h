#pragma once
// The merge engine's expected failure: it ends the merge of one group (or a run that the
// user stopped) and is collected into the message shown at the end of the run, never
// reported as a crash. The engine registers it as expected when a merge is created.

#include "data/QvErrors.h"

class EMNIMergeError : public EQvError {
public:
    using EQvError::EQvError;
};

// The merge configuration does not match the databases; the program cannot merge with it.
class EMergeSettingsError : public EQvError {
public:
    using EQvError::EQvError;
};
