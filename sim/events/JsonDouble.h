// A double as JSON text, in the form nlohmann-json's dump() gives it. It comes with the
// integer writers of JsonText.h, so that an integer never reaches this one unnoticed.
#pragma once

#include "sim/events/JsonText.h"

namespace sim {

// Writes digits that read back as the value (Grisu2, which finds the shortest nearly
// always), in fixed notation for 1e-4 <= |value| < 1e15 (".0" after a whole number),
// else as 1.5e+20; a value that is not finite becomes null.
// Writes at `out`, which must have JsonNumberRoom, and returns the end of what it wrote.
char* WriteJsonNumber(char* out, double value);

} // namespace sim
