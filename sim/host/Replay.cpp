/*
 * Reads a recorded trace into a list of ops, then plays them in order against the engine's entry
 * points. ReadReplayTrace passes the file line by line to TraceLines::Take, which looks in the
 * first line for what made the trace and turns lines into ops through ReadOp. An op holds its
 * texts as indices into the trace's one list of names. PlayReplay puts this run's string handles
 * and addresses in place of the recorded ones, which belong to another process.
 */
#include "sim/host/Replay.h"

#include "sim/input/Console.h"
#include "sim/input/Echo.h"
#include "sim/input/FilePath.h"
#include "sim/input/ReadFile.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <map>
#include <vector>

namespace sim {

namespace {

// Keeps each of the trace's texts once.
struct Names {
    // Ops hold positions in this list, not pointers, since the strings may move as it grows:
    // interning "a", "b", "a" yields 0, 1, 0.
    std::vector<std::string>& list;
    std::map<std::string, int> index;
    int Intern(const std::string& s) {
        auto it = index.find(s);
        if (it != index.end())
            return it->second;
        list.push_back(s);
        return index[s] = static_cast<int>(list.size() - 1);
    }
};

// Reads the op of one trace line; returns false for a line the replay skips.
bool ReadOp(const nlohmann::json& j, Names& names, ReplayOp& op) {
    // An unknown kind is skipped, but a known kind that lacks a field makes at() throw, which Take
    // reports as a bad line.
    const std::string kind = j.value("kind", "");
    if (kind == "call") {
        op.kind = ReplayOp::Call;
        op.className = names.Intern(j.at("class").get<std::string>());
        op.functionName = names.Intern(j.at("function").get<std::string>());
        op.count = j.at("count").get<int>();
        const auto& cells = j.at("cells");
        // Cells past the eighth are dropped, and those the line doesn't give stay 0.
        for (size_t i = 0; i < cells.size() && i < 8; ++i)
            op.cells[i] = cells[i].get<uint32_t>();
        if (j.contains("text"))
            op.text = names.Intern(j.at("text").get<std::string>());
    } else if (kind == "string-create") {
        op.kind = ReplayOp::Create;
        op.text = names.Intern(j.at("text").get<std::string>());
        op.value = j.at("handle").get<uint32_t>();
    } else if (kind == "string-free") {
        op.kind = ReplayOp::Free;
        op.value = j.at("handle").get<uint32_t>();
    } else if (kind == "wait") {
        op.kind = ReplayOp::Wait;
        op.value = j.at("ms").get<uint32_t>();
    } else
        return false;
    return true;
}

} // namespace

namespace {

// Takes a trace's lines one by one into the trace; stops at the first that is wrong,
// with what is wrong in `problem`.
struct TraceLines {
    ReplayTrace& trace;
    const std::string& path;
    Names names;
    size_t lineNo;
    std::string problem;

    // False stops the reading. With `problem` still empty it is no error: a cut last line ends the
    // trace, and the ops before it stand.
    bool Take(std::string_view line, bool whole) {
        ++lineNo;
        if (!whole) {
            if (lineNo == 1)
                problem = path + " has no whole first line: not a trace";
            return false;
        }
        if (lineNo == 1) {
            problem = ReadMadeBy(line, trace.bound, trace.madeBy);
            if (!problem.empty())
                problem = path + ": " + problem;
            // A first line that says what made the trace holds no op and is done with here;
            // without that, it goes on to be read as an ordinary line.
            if (!problem.empty() || trace.bound)
                return problem.empty();
        }
        if (line.empty())
            return true;
        try {
            const nlohmann::json j = nlohmann::json::parse(line);
            // A run that was interrupted ends its trace with the note of it.
            const bool interrupt =
                j.value("kind", "") == "note" && j.value("topic", "") == "interrupt";
            // Set anew by each line parsed, so a note with another such line after it is forgotten
            // and only a closing one counts.
            trace.interrupted = interrupt ? j.value("text", "") : "";
            ReplayOp op;
            if (ReadOp(j, names, op))
                trace.ops.push_back(op);
        } catch (const std::exception& e) {
            problem = path + ":" + std::to_string(lineNo) + ": not a trace line: " + e.what();
            return false;
        }
        return true;
    }
};

} // namespace

bool ReadReplayTrace(const std::string& tracePath, ReplayTrace& trace) {
    TraceLines lines{trace, tracePath, {trace.names, {}}, 0, {}};
    const unsigned long error = ReadLines(
        tracePath, [&lines](std::string_view line, bool whole) { return lines.Take(line, whole); });
    std::string& problem = lines.problem;
    // A read error takes precedence over whatever Take found wrong.
    if (error != 0)
        problem = "cannot read the trace " + tracePath + ": " + PathReason(tracePath, error);
    // An empty file, or lines of nothing a replay plays, is no run's trace.
    else if (problem.empty() && trace.ops.empty())
        problem = tracePath + " holds no engine calls, waits or strings: not a trace";
    if (!problem.empty()) {
        Tell("zarvok-sim: " + problem);
        return false;
    }
    return true;
}

int PlayReplay(const ReplayTrace& trace, const ReplayEngine& engine) {
    const auto name = [&](int i) { return trace.names[static_cast<size_t>(i)].c_str(); };
    if (!engine.nativecall || !engine.waitMs || !engine.create || !engine.release ||
        !engine.endOfTrace) {
        Tell("zarvok-sim: the engine lacks the exports a replay needs");
        return SimExit_BadInput;
    }
    if (engine.startTiming)
        engine.startTiming();
    // If the trace created handle 100 and the engine now gives 200, a recorded free of 100
    // releases 200. A handle the trace never created is passed on as recorded.
    std::map<uint32_t, uint32_t> handles; // recorded handle -> this run's
    uint32_t textCell = 0;
    uint32_t cells[8];
    uint32_t result = 0;
    for (const ReplayOp& op : trace.ops) {
        switch (op.kind) {
        case ReplayOp::Create:
            textCell = engine.create(name(op.text));
            handles[op.value] = textCell;
            break;
        case ReplayOp::Free: {
            auto it = handles.find(op.value);
            engine.release(it == handles.end() ? op.value : it->second);
            // The recorded run may give a freed number to a later string, so the pair ends with
            // the free.
            if (it != handles.end())
                handles.erase(it);
            break;
        }
        case ReplayOp::Wait:
            engine.waitMs(op.value);
            break;
        case ReplayOp::Call:
            // Copied afresh for each call, because the trace is const and the engine gets a
            // pointer it can write through.
            for (int i = 0; i < 8; ++i)
                cells[i] = op.cells[i];
            // A text argument is the address of the cell holding the string's handle.
            if (op.text >= 0)
                cells[1] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&textCell));
            // For a call with a text, cells[1] now leads to the handle of the latest create; the
            // op's own text only marks that there is one.
            engine.nativecall(name(op.className), name(op.functionName), op.count, cells, &result);
            break;
        }
    }
    // An empty text tells the engine that the trace ended without an interrupt.
    return engine.endOfTrace(trace.interrupted.c_str());
}

} // namespace sim
