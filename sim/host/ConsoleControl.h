// Ctrl-C, Ctrl-Break and a closed console, taken from the program's first instruction
// on: until the host's handler is there, the system's own ends the process with exit 0,
// as if the run had been done. Under Wine it did so for a Ctrl-C in the first tenth of
// a second.
#pragma once

#include "sim/engine/SimEngineControl.h"

namespace sim {

// How the user asked the run to stop ("by Ctrl-C"), or nullptr while nobody has.
const char* InterruptAsked();

// Hands every interrupt from now on, and one asked already, also to the engine's run,
// which ends at its next wait.
void ForwardInterrupts(SimEngine_InterruptFn forward);

} // namespace sim
