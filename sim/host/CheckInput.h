// The command line checked against itself and the files it names, before the run makes
// anything: bad input is refused here with one message and exit 2, and a replay is
// bound to what made its trace.
#pragma once

#include "sim/host/CommandLine.h"
#include "sim/host/Replay.h"

#include <string>

namespace sim {

// The plugin and the engine: as given (or found beside zarvok-sim.exe), for what is
// printed, and in full, for what is loaded.
struct Modules {
    std::string plugin, pluginFull, engine, engineFull;
};

// Refuses bad input with one message on stderr, whatever the input echoed in it holds;
// returns SimExit_BadInput.
int RefuseInput(const std::string& text);

// Checks the command line against itself and the files it names, and finds the plugin
// and the engine. Returns SimExit_Done, or the code that ends the run.
int CheckCommandLine(CommandLine& line, Modules& modules);

// Refuses a replay whose trace another scenario or other options made. Returns
// SimExit_Done, or the code that ends the run.
int BindReplay(CommandLine& line, const ReplayTrace& trace);

} // namespace sim
