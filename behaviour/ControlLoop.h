#pragma once

// The exported script entry ("main" in the export table); never returns.
extern "C" void __cdecl PluginMain(void);
