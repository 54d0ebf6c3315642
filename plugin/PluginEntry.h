#pragma once

#include "engine/EngineInterface.h"

// Returns only once the engine is bound and the plugin registered.
void BindEngine(ModuleHandle module);
// Shows the critical-error box, then ends the process. It never returns.
[[noreturn]] void FatalError(const char* format, ...) __attribute__((format(ms_printf, 1, 2)));
