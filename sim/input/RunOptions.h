// The options of one run: what the host's command line gives and the run in the engine
// takes. SIM_RUN_OPTIONS lists each of them once. The run's struct below, the plain C
// struct that carries them from the host to the engine (sim/engine/SimEngineControl.h)
// and the copies into and out of that struct are all made from the list.
//
// To add a run option, add its row to the list; if the command line sets it, give it a
// row in the option table too (sim/host/CommandLine.cpp), which names it for --help and
// says how its value is read. The run then finds it in its RunOptions.
#pragma once

#include <cstdint>
#include <string>

// A row a field: its kind (TEXT a text, COUNT a whole number, FLAG a switch), its name,
// and its value when the command line does not set it.
// clang-format off
#define SIM_RUN_OPTIONS(TEXT, COUNT, FLAG)                                                     \
    TEXT(scenarioPath, "")  /* empty: no scenario, the end-to-end tests' world */            \
    TEXT(outDir, "")        /* as given; needed with a scenario; empty: no trace */          \
    COUNT(passLimit, 0)     /* 0: the scenario's end (without one, 10 passes) */             \
    COUNT(memoryEvery, 10)  /* sample the private bytes every N passes; 0: never */          \
    COUNT(warmUpPasses, 0)  /* 0: a tenth of the run, at least 100 passes */                 \
    FLAG(realtime, false)   /* pace the run with real sleeps */                              \
    FLAG(bench, false)      /* print the run's timings at the end */                         \
    FLAG(linearScan, false) /* FindClosestActor by a plain scan instead of the grid */       \
    FLAG(checkIndex, false) /* answer it both ways; where they differ, an engine error */    \
    FLAG(trace, true)       /* write trace.jsonl */                                          \
    FLAG(report, true)      /* the account, account.json and report.html */                  \
    FLAG(progress, true)    /* show where a long run stands, on stderr */                  \
    TEXT(replayPath, "")    /* a trace whose engine calls replace the plugin's */            \
    FLAG(replayUnbound, false) /* the trace records nothing of what made it */             \
    COUNT(stackSkew, 0)     /* bytes off 16-byte alignment at the call of main */
// clang-format on

namespace sim {

struct RunOptions {
#define SIM_RUN_TEXT(name, init) std::string name = init;
#define SIM_RUN_COUNT(name, init) uint64_t name = init;
#define SIM_RUN_FLAG(name, init) bool name = init;
    SIM_RUN_OPTIONS(SIM_RUN_TEXT, SIM_RUN_COUNT, SIM_RUN_FLAG)
#undef SIM_RUN_TEXT
#undef SIM_RUN_COUNT
#undef SIM_RUN_FLAG
};

} // namespace sim
