// zarvok-sim's command line: one table of options, which both the parsing and --help
// read, and the exit codes that --help lists.
#pragma once

#include "sim/engine/SimEngineControl.h"
#include "sim/input/RunOptions.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace sim {

// The run's options, handed to the engine (EngineSettingsOf), and the host's own.
struct CommandLine : RunOptions {
    std::string pluginPath; // empty: Zarvok.asi beside zarvok-sim.exe
    std::string enginePath; // empty: engine-full\ScriptDragon.dll beside it
    bool loadEngine = true, threadCheck = false, hostEvents = false, quiet = false;
    bool help = false;
};

struct OptionSpec {
    const char* name;
    const char* value; // the value's name in --help; nullptr: the option takes none
    const char* help;
    // Takes the option's value into the command line: "" when good, else what is wrong
    // with it, to follow the option's name ("takes 0 to 15 bytes").
    std::string (*take)(CommandLine& line, const char* value);
    // The value an option takes when it is not given, for --help to name beside the
    // help; nullptr: none named.
    std::string (*byDefault)() = nullptr;
};

// The options, in the order --help lists them.
extern const OptionSpec Options[];
extern const size_t OptionCount;

// Reads the arguments after the program's name. Returns "" when they are good, else
// the one-line problem.
std::string ParseCommandLine(int argc, const char* const* argv, CommandLine& line);

void PrintUsage(FILE* to);

} // namespace sim
