/*
 * Turns the argument list into a filled CommandLine and prints the usage text, both from one table
 * of options. Each row carries a function that checks its value and sets a field; the parser finds
 * the row by exact name, hands it the following argument if the row names a value, and stops at
 * the first problem text. An empty text means success throughout. Fields are set as the arguments
 * are read, so after a refusal the earlier options are already in the CommandLine.
 */
#include "sim/host/CommandLine.h"

#include "sim/input/Echo.h"
#include "sim/input/Limits.h"
#include "sim/input/Thousands.h"
#include "sim/input/Wrap.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <type_traits>

namespace sim {

namespace {

// The field of the command line that an option sets: the host's own or one of the
// run's options (a member of RunOptions), of the type that the option's kind takes.
template <typename T, auto Field> T& FieldOf(CommandLine& line) {
    // The expression line.*Field is an lvalue, so decltype gives a reference; the match is exact,
    // and a row that pairs a uint32_t field with Passes stops the build.
    static_assert(std::is_same_v<decltype(line.*Field), T&>, "the field is not of this kind");
    return line.*Field;
}

// The table's ways of taking an option: a switch sets its flag, a text is kept as given.
template <auto Flag, bool Value> std::string Switch(CommandLine& line, const char*) {
    FieldOf<bool, Flag>(line) = Value;
    return {};
}

// An empty text names no file or folder.
template <auto Field> std::string Text(CommandLine& line, const char* value) {
    // CheckCommandLine reads an empty path as an option not given, so without this test --out ""
    // would quietly use the default folder.
    if (*value == '\0')
        return "needs a value, not an empty text";
    FieldOf<std::string, Field>(line) = value;
    return {};
}

// Digits only, and no more than `most`: strtoull would take "-1" or " 1" and wrap or
// saturate a number too large, a run without end.
bool WholeNumber(const char* value, uint64_t most, uint64_t& number) {
    number = 0;
    if (*value == '\0')
        return false;
    for (const char* c = value; *c != '\0'; ++c) {
        // The bound is tested before the multiplication, so number never passes most or wraps.
        // With most 15, "15" reaches number 1 and digit 5: (15 - 5) / 10 is 1, accepted; for "16",
        // (15 - 6) / 10 is 0 and 1 is greater, refused. The digit test must come first, and most
        // must be at least 9, or the unsigned subtraction could wrap.
        if (*c < '0' || *c > '9' || number > (most - uint64_t(*c - '0')) / 10)
            return false;
        number = number * 10 + uint64_t(*c - '0');
    }
    return true;
}

// A whole number of passes up to the limit of a run; with `AtLeastOne`, not 0.
template <auto Field, bool AtLeastOne> std::string Passes(CommandLine& line, const char* value) {
    const auto most = static_cast<uint64_t>(limits::Passes.value);
    uint64_t passes = 0;
    // The field is written only after the whole value has passed. A 0 is refused for --passes but
    // accepted for --memory-every and --warm-up.
    if (!WholeNumber(value, most, passes) || (AtLeastOne && passes == 0))
        return std::string("takes a whole number of passes, ") + (AtLeastOne ? "1" : "0") + " to " +
               LimitNumber(limits::Passes.value) + " (the limit of a run)";
    FieldOf<uint64_t, Field>(line) = passes;
    return {};
}

// The count a field holds when the command line leaves it alone, as --help names it.
template <auto Field> std::string CountByDefault() {
    // A fresh CommandLine supplies the number, so the help follows a changed default without an
    // edit to the table.
    CommandLine untouched;
    return Thousands(FieldOf<uint64_t, Field>(untouched));
}

// Quiet silences the host's JSON lines and the progress of a long run.
std::string Quiet(CommandLine& line, const char*) {
    // This sets two fields, which Switch can't do. With a scenario and no --host-events,
    // CheckCommandLine sets quiet alone and leaves progress as it was; --host-events doesn't clear
    // a quiet set here.
    line.quiet = true;
    line.progress = false;
    return {};
}

std::string StackSkew(CommandLine& line, const char* value) {
    uint64_t skew = 0;
    // A skew of 16 would be aligned again, so 15 is the largest that differs.
    if (!WholeNumber(value, 15, skew))
        return "takes 0 to 15 bytes";
    line.stackSkew = skew;
    return {};
}

} // namespace

// The second column decides whether an argument is consumed: where it is null, the row's function
// receives a null value. Text, Passes and StackSkew read their value at once, so their rows must
// name one. The rows' order is the order of --help.
const OptionSpec Options[] = {
    {"--out", "DIR", "output folder (default: zarvok-run); the game is in DIR\\game",
     Text<&CommandLine::outDir>},
    {"--realtime", nullptr, "pace the run with real sleeps, for watching",
     Switch<&CommandLine::realtime, true>},
    {"--passes", "N", "end after N passes instead of the scenario's end",
     Passes<&CommandLine::passLimit, true>},
    {"--plugin", "PATH", "the plugin (default: Zarvok.asi beside zarvok-sim.exe)",
     Text<&CommandLine::pluginPath>},
    {"--engine", "PATH", "the engine (default: engine-full\\ScriptDragon.dll beside it)",
     Text<&CommandLine::enginePath>},
    {"--no-engine", nullptr, "load no engine at all (the plugin's binding then fails)",
     Switch<&CommandLine::loadEngine, false>},
    {"--host-events", nullptr, "print the host's JSON lines also with a scenario",
     Switch<&CommandLine::hostEvents, true>},
    {"--quiet", nullptr, "print no host JSON lines and no progress", Quiet},
    {"--no-trace", nullptr, "write no trace.jsonl", Switch<&CommandLine::trace, false>},
    {"--no-report", nullptr, "no account, account.json or report.html, and nothing judged",
     Switch<&CommandLine::report, false>},
    {"--bench", nullptr, "print the run's timing as one JSON line at the end",
     Switch<&CommandLine::bench, true>},
    {"--linear-scan", nullptr, "answer FindClosestActor by a plain scan instead of the grid",
     Switch<&CommandLine::linearScan, true>},
    {"--check-index", nullptr, "answer it both ways; where they differ, an engine error",
     Switch<&CommandLine::checkIndex, true>},
    {"--memory-every", "N", "sample the private bytes every N passes",
     Passes<&CommandLine::memoryEvery, false>, CountByDefault<&CommandLine::memoryEvery>},
    {"--warm-up", "N", "passes before the memory counts as warmed up",
     Passes<&CommandLine::warmUpPasses, false>},
    {"--replay", "TRACE", "replay a trace's engine calls without the plugin",
     Text<&CommandLine::replayPath>},
    {"--thread-check", nullptr, "start and end a thread, unload the plugin, and stop",
     Switch<&CommandLine::threadCheck, true>},
    {"--stack-skew", "N", "call main with the stack N bytes (0-15) off 16-byte alignment",
     StackSkew},
    {"--help", nullptr, "print this and stop (also -h)", Switch<&CommandLine::help, true>},
};
const size_t OptionCount = sizeof Options / sizeof Options[0];

std::string ParseCommandLine(int argc, const char* const* argv, CommandLine& line) {
    // Index 0 is read like the others, so the caller must leave out the program's own name, or it
    // would be taken for the scenario's path.
    for (int i = 0; i < argc; ++i) {
        const char* arg = argv[i];
        const char* name = std::strcmp(arg, "-h") == 0 ? "--help" : arg;
        const OptionSpec* option = nullptr;
        for (size_t k = 0; k < OptionCount && option == nullptr; ++k)
            if (std::strcmp(name, Options[k].name) == 0)
                option = &Options[k];
        if (option != nullptr) {
            // This test keeps the argv[++i] below within the list. The following argument is the
            // value whatever it looks like: "--out --quiet" names a folder "--quiet".
            if (option->value != nullptr && i + 1 >= argc)
                return std::string(name) + " needs a value (" + option->value + ")";
            const std::string problem =
                option->take(line, option->value != nullptr ? argv[++i] : nullptr);
            if (!problem.empty())
                return std::string(name) + " " + problem;
        } else if (std::strncmp(arg, "--", 2) == 0)
            return "unknown option " + Echo(arg) + " (zarvok-sim --help lists them)";
        else if (*arg == '\0')
            return "the scenario's path is empty";
        else if (line.scenarioPath.empty())
            line.scenarioPath = arg;
        else
            return "one scenario at a time: " + Echo(line.scenarioPath) + " and " + Echo(arg);
    }
    return {};
}

void PrintUsage(FILE* to) {
    std::fputs("usage: zarvok-sim [scenario.toml] [options]\n"
               "\n"
               "Plays a scenario around the real Zarvok.asi and prints an account of what it\n"
               "did; writes trace.jsonl, account.json and report.html into the output folder.\n"
               "\n",
               to);
    // Each entry within a terminal's 80 columns, its lines after the first indented
    // under its text.
    for (size_t k = 0; k < OptionCount; ++k) {
        const OptionSpec& o = Options[k];
        std::string form = std::string(o.name) + (o.value ? std::string(" ") + o.value : "");
        // Pads the form to 16 characters; the max keeps a longer one from being cut. Two spaces
        // before it and one after make 19, the indent given to Wrapped, so a longer form needs
        // both numbers changed.
        form.resize(std::max<size_t>(form.size(), 16), ' ');
        const std::string byDefault = o.byDefault ? " (default " + o.byDefault() + ")" : "";
        std::fputs(Wrapped("  " + form + " " + o.help + byDefault, 19).c_str(), to);
    }
    std::fputs("\nExit codes:\n", to);
    for (const SimExitMeaning& e : SimExitMeanings) {
        const std::string code = std::to_string(e.code);
        // Two spaces on each side of the code make the 4, so continued lines start under the
        // meaning for codes of any length.
        std::fputs(Wrapped("  " + code + "  " + e.meaning, 4 + code.size()).c_str(), to);
    }
    std::fputs("When several apply, the first of", to);
    for (size_t k = 0; k < std::size(SimExitOrder); ++k)
        std::fprintf(to, "%s %d", k == 0 ? "" : ",", SimExitOrder[k]);
    std::fputs(" wins.\n", to);
    std::fputs("\nLimits (a scenario or an option past one is refused):\n", to);
    for (const Limit* limit : limits::All)
        std::fputs(Wrapped(std::string("  ") + limit->what + ": " + Describe(*limit) + " (" +
                               limit->why + ")",
                           4)
                       .c_str(),
                   to);
}

} // namespace sim
