// The real Zarvok.asi loaded by the simulator host beside stand-in engines that
// have all of the engine's exports, all but one (one engine for each), several
// fewer, or none at all; and loaded in this process after the engine, as the game
// loads it.
#include "engine/EngineInterface.h"
#include "tests/support/Process.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <windows.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

const std::string LoadFailureText =
    "Can't load ScriptDragon.dll, download latest version from " ZARVOK_ENGINE_DOWNLOAD_URL;
const std::string MissingEntriesText =
    "ScriptDragon engine dll `ScriptDragon.dll` has not all needed functions inside, exiting";
const std::string Caption = "ScriptDragon plugin critical error";

struct HostRun {
    ProcessResult process;
    std::vector<json> host;  // {"host": ...} lines from the host
    bool traced = false;     // whether the engine left its record
    std::vector<json> trace; // the engine's record
};

std::vector<json> HostEvents(const std::string& out, const std::string& kind) {
    std::vector<json> found;
    for (const std::string& line : SplitLines(out)) {
        if (line.rfind("{\"host\"", 0) != 0)
            continue;
        json event = json::parse(line);
        if (kind.empty() || event["host"] == kind)
            found.push_back(event);
    }
    return found;
}

std::vector<json> OfKind(const std::vector<json>& events, const std::string& kind) {
    std::vector<json> found;
    for (const json& event : events)
        if (event.value("kind", "") == kind || event.value("host", "") == kind)
            found.push_back(event);
    return found;
}

// The host with each set of arguments, all at once: a box keeps its run some two
// seconds under Wine, waiting rather than working.
std::vector<HostRun> RunHosts(const std::vector<std::vector<std::string>>& argSets) {
    std::vector<std::string> outs;
    std::vector<ProcessRun> runs;
    for (std::vector<std::string> args : argSets) {
        outs.push_back(MakeTempDir("binding"));
        args.insert(args.begin(), {"--plugin", WinPath(ZARVOK_PLUGIN), "--out", outs.back()});
        runs.push_back({WinPath(ZARVOK_SIM), args, outs.back()});
    }
    const std::vector<ProcessResult> results = RunProcessEach(runs, 0xFFFFFFFF, int(runs.size()));
    std::vector<HostRun> hostRuns(results.size());
    for (size_t i = 0; i < results.size(); ++i) {
        hostRuns[i].process = results[i];
        hostRuns[i].host = HostEvents(results[i].out, "");
        hostRuns[i].traced = FileExists(outs[i] + "\\trace.jsonl");
        std::ifstream trace(outs[i] + "\\trace.jsonl");
        for (std::string line; std::getline(trace, line);)
            hostRuns[i].trace.push_back(json::parse(line));
        trace.close();
        RemoveTree(outs[i]);
    }
    return hostRuns;
}

std::string Engine(const std::string& variant) {
    return WinPath(std::string(ZARVOK_BIN_DIR) + "/engine-" + variant + "/ScriptDragon.dll");
}

struct BindingCase {
    std::string name;
    std::vector<std::string> args;
    unsigned long exitCode;
    const char* boxText; // nullptr: no box
};

std::vector<BindingCase> BindingCases() {
    // clang-format off
    std::vector<BindingCase> cases = {
        {"all ten exports",         {"--engine", Engine("full"), "--passes", "3"}, 0, nullptr},
        {"engine library absent",   {"--no-engine"},                               1, LoadFailureText.c_str()},
        {"several exports missing", {"--engine", Engine("missing-several")},       1, MissingEntriesText.c_str()},
    };
    // clang-format on
    // An engine that lacks only the one export, for each export: the test of presence
    // must skip none of them.
#define LACKING_ONE(name, type)                                                                    \
    cases.push_back({"only " #name " missing",                                                     \
                     {"--engine", Engine("no-" #name)},                                            \
                     1,                                                                            \
                     MissingEntriesText.c_str()});
    ENGINE_EXPORTS(LACKING_ONE, LACKING_ONE)
#undef LACKING_ONE
    return cases;
}

// One row's run; a failed assertion ends the check of its row only.
void CheckRun(const BindingCase& c, const HostRun& run) {
    EXPECT_EQ(run.process.exitCode, c.exitCode) << run.process.out << run.process.err;
    // The engine writes its record when it is told that the process detaches: a
    // process ended by a failed binding still tells it, as ExitProcess does.
    const bool engine = c.args[0] != "--no-engine";
    EXPECT_EQ(run.traced, engine) << "the engine got no detach notice";

    const auto boxes = OfKind(run.host, "message-box");
    const auto loaded = OfKind(run.host, "loaded");
    const auto registered = OfKind(run.trace, "register");
    if (c.boxText == nullptr) {
        EXPECT_TRUE(boxes.empty());
        ASSERT_EQ(loaded.size(), 1u) << "LoadLibrary failed: DllMain did not return TRUE";
        ASSERT_EQ(registered.size(), 1u);
        // The trace names the module by its file; a handle of the host, of the engine or
        // of nothing names another one.
        EXPECT_EQ(registered[0]["module"], "Zarvok.asi")
            << "RegisterPlugin must get the plugin's own module handle";
        EXPECT_EQ(OfKind(run.host, "main").size(), 1u);
        EXPECT_FALSE(OfKind(run.trace, "wait").empty()) << "main did not run";
    } else {
        ASSERT_EQ(boxes.size(), 1u) << "exactly one box\n" << run.process.out;
        EXPECT_EQ(boxes[0]["caption"], Caption);
        EXPECT_EQ(boxes[0]["text"], c.boxText);
        // The error icon and the one OK button, as the host reads them from the
        // dialog's controls (a reading seen under Wine; see sim/host/HostCapture.cpp).
        EXPECT_EQ(boxes[0]["icon"], "error");
        EXPECT_EQ(boxes[0]["buttons"], json::array({"OK"}));
        EXPECT_TRUE(loaded.empty());
        if (engine) {
            const auto recorded = OfKind(run.trace, "message-box");
            ASSERT_EQ(recorded.size(), 1u) << "the engine's record ends with the box";
            EXPECT_EQ(recorded[0]["text"], c.boxText);
            EXPECT_EQ(run.trace.back(), recorded[0]);
        }
        EXPECT_TRUE(registered.empty()) << "nothing is registered after a failed binding";
        EXPECT_TRUE(OfKind(run.host, "main").empty()) << "main must never run";
    }
}

TEST(Binding, EngineVariants) {
    const std::vector<BindingCase> cases = BindingCases();
    std::vector<std::vector<std::string>> argSets;
    for (const BindingCase& c : cases)
        argSets.push_back(c.args);
    const std::vector<HostRun> runs = RunHosts(argSets);
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        CheckRun(cases[i], runs[i]);
    }
}

TEST(Binding, ThreadNotificationsAndDetachCallNothing) {
    const HostRun run = RunHosts({{"--engine", Engine("full"), "--thread-check"}})[0];
    EXPECT_EQ(run.process.exitCode, 0u) << run.process.out << run.process.err;
    EXPECT_EQ(OfKind(run.host, "thread-done").size(), 1u);
    EXPECT_EQ(OfKind(run.host, "unloaded").size(), 1u);
    // Registration is all that loading, two thread notifications and an unload did.
    ASSERT_EQ(run.trace.size(), 1u) << run.process.out;
    EXPECT_EQ(run.trace[0]["kind"], "register");
}

// The game loads the engine library before its plugins. The plugin takes a reference
// of its own to it, not only its handle: the engine then stays loaded while the plugin
// may call it, whoever else lets it go.
TEST(Binding, HoldsAReferenceOfItsOwnToTheEngine) {
    const std::wstring enginePath = WidePath(Engine("full"));
    HMODULE engine = LoadLibraryW(enginePath.c_str());
    ASSERT_NE(engine, nullptr) << GetLastError();
    HMODULE plugin = LoadLibraryW(WidePath(WinPath(ZARVOK_PLUGIN)).c_str());
    ASSERT_NE(plugin, nullptr) << GetLastError();
    FreeLibrary(engine);
    EXPECT_EQ(GetModuleHandleW(enginePath.c_str()), engine)
        << "the engine was unloaded under the plugin: it took no reference";
    FreeLibrary(plugin);
}

// The stand-in game of BindingGame.cpp with the plugin and `args`, in a folder of its
// own: no engine library lies where the library search looks, but in a folder that
// `args` name.
ProcessResult RunGame(const std::vector<std::string>& args) {
    const std::string dir = MakeTempDir("binding-game");
    std::vector<std::string> all = {WinPath(ZARVOK_PLUGIN)};
    all.insert(all.end(), args.begin(), args.end());
    const ProcessResult result = RunProcess(WinPath(ZARVOK_BINDING_GAME), all, dir, 30000);
    RemoveTree(dir);
    return result;
}

// A plugin that cannot bind ends the whole game, not only the thread that loads it,
// while the game's other threads run.
TEST(Binding, AFailedBindingEndsTheWholeProcess) {
    const ProcessResult run = RunGame({});
    EXPECT_FALSE(run.timedOut) << "the game's other threads ran on\n" << run.out;
    EXPECT_EQ(run.exitCode, 1u) << run.out << run.err;
    EXPECT_EQ(SplitLines(run.out), std::vector<std::string>{"box: " + LoadFailureText});
}

// The engine library is found by the library search, as any library is: one that is
// not loaded yet is loaded, and the plugin binds to it.
TEST(Binding, LoadsAnEngineThatIsNotLoadedYet) {
    const ProcessResult run = RunGame({WinPath(std::string(ZARVOK_BIN_DIR) + "/engine-full")});
    EXPECT_EQ(run.exitCode, 0u) << run.out << run.err;
    EXPECT_EQ(SplitLines(run.out), (std::vector<std::string>{"bound", "engine loaded"}));
}

} // namespace
