// zarvok-sim's exit codes, and which one a run ends with when several apply. Plain C:
// the host and the engine each compile them, across the engine's DLL boundary.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// --help lists them with their meanings (sim/host/CommandLine.cpp).
enum SimExitCode {
    SimExit_Done = 0,
    SimExit_PluginFatal = 1,   // the plugin ended the process after its critical-error box
    SimExit_BadInput = 2,      // bad input or a missing file: one message on stderr, no folder
    SimExit_EngineErrors = 3,  // the plugin misused the engine (listed in the account)
    SimExit_MainReturned = 4,  // the plugin's main returned, which it never may
    SimExit_TraceEnded = 5,    // a replayed trace ended before the run did
    SimExit_Internal = 6,      // the simulator failed in itself: out of memory, an exception
    SimExit_WriteFailed = 7,   // an output could not be written whole: one line names it
    SimExit_RulesBroken = 8,   // the run ended, but the plugin broke its rules (the account's)
    SimExit_Interrupted = 130, // Ctrl-C or a closed console ended the run, as shells count it
};

#ifdef __cplusplus
}

// What each code means, in the order --help lists them.
struct SimExitMeaning {
    int code;
    const char* meaning;
};
inline constexpr SimExitMeaning SimExitMeanings[] = {
    {SimExit_Done, "done, and the plugin kept every rule judged (--no-report judges none)"},
    {SimExit_PluginFatal, "the plugin ended the process after its critical-error box"},
    {SimExit_BadInput, "bad input or a missing file (one message on stderr, no output folder)"},
    {SimExit_EngineErrors, "the plugin misused the engine (engine errors, listed in the account)"},
    {SimExit_MainReturned, "the plugin's main returned, which it never may"},
    {SimExit_TraceEnded, "a replayed trace ended before the run did (the account of what it held)"},
    {SimExit_Internal, "the simulator failed in itself: out of memory, an exception (one line)"},
    {SimExit_WriteFailed, "an output could not be written whole (one line names it)"},
    {SimExit_RulesBroken, "the run ended, but the plugin broke its rules (the account lists them)"},
    {SimExit_Interrupted, "interrupted by Ctrl-C or a closed console: the account of what ran"},
};

inline const char* SimExitMeaningOf(int code) {
    for (const SimExitMeaning& m : SimExitMeanings)
        if (m.code == code)
            return m.meaning;
    return "";
}

// When several codes apply, the one first in this list wins; 0 applies only alone. A
// refusal comes before anything ran, a failure of the simulator or of its outputs makes
// the rest untrustworthy, and an interrupt cuts short what the later codes judge. A
// broken rule comes last: every other code says more about what went wrong.
inline constexpr int SimExitOrder[] = {
    SimExit_BadInput,     SimExit_Internal,    SimExit_WriteFailed,
    SimExit_Interrupted,  SimExit_PluginFatal, SimExit_MainReturned,
    SimExit_EngineErrors, SimExit_TraceEnded,  SimExit_RulesBroken};

// The code of the two that wins by SimExitOrder; a code outside the list loses to all.
inline constexpr int SimExitFirst(int a, int b) {
    for (int code : SimExitOrder)
        if (a == code || b == code)
            return code;
    return a != SimExit_Done ? a : b;
}
#endif
