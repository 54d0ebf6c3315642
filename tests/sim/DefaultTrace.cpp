/*
 * Folds a trace of JSON lines into one set of facts, so that tests compare counts instead of
 * walking events. Parser callbacks fill a single reused record, and the gathering loop then acts
 * on its kind and, for a call, on its function name. What a line means depends on those before it:
 * the last debug text, the player, the health and the skills read in the pass are carried along,
 * so lines must be taken in file order. A forced value is judged by recomputing it from those
 * earlier reads.
 */
#include "tests/sim/DefaultTrace.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>
#include <fstream>

namespace {

using nlohmann::json;

// Floats reach the trace as their raw 32 bits: 0x3F000000 is 0.5. Copying the bytes avoids the
// undefined behaviour of reading an integer through a float pointer.
float AsFloat(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// One trace line, read with nlohmann-json's SAX parser: the fields the tests use,
// without a document built for each of the trace's 700,000 lines (which cost most of
// this test's time).
struct Line {
    std::string kind, function, text, actor;
    double t = 0;
    uint64_t pass = 0;
    uint32_t handle = 0, result = 0;
    std::vector<uint32_t> cells;
};

class LineReader : public nlohmann::json_sax<json> {
  public:
    explicit LineReader(Line& line) : line_(line) {}
    bool null() override { return true; }
    bool boolean(bool) override { return false; }
    bool number_integer(number_integer_t v) override {
        // A negative integer stops the parse, and its line is counted as unread.
        return v >= 0 && number_unsigned(static_cast<number_unsigned_t>(v));
    }
    // Routes a number by the key before it, or into the cells while their array is open. Only pass
    // keeps 64 bits, and numbers under other keys are dropped.
    bool number_unsigned(number_unsigned_t v) override {
        const uint32_t v32 = static_cast<uint32_t>(v);
        if (inCells_)
            line_.cells.push_back(v32);
        else if (key_ == "pass")
            line_.pass = v;
        else if (key_ == "handle")
            line_.handle = v32;
        else if (key_ == "result")
            line_.result = v32;
        else if (key_ == "t")
            line_.t = double(v);
        return true;
    }
    bool number_float(number_float_t v, const string_t&) override {
        if (key_ == "t")
            line_.t = v;
        return true;
    }
    bool string(string_t& v) override {
        if (key_ == "kind")
            line_.kind = v;
        else if (key_ == "function")
            line_.function = v;
        else if (key_ == "text")
            line_.text = v;
        else if (key_ == "actor")
            line_.actor = v;
        return true;
    }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override {
        // The record is reused, so a field this line leaves out must not keep the last line's
        // value. The time and pass are not reset here. A nested object returns false, which ends
        // the parse.
        line_.kind.clear();
        line_.function.clear();
        line_.text.clear();
        line_.actor.clear();
        line_.cells.clear();
        line_.result = line_.handle = 0;
        return depth_++ == 0;
    }
    bool key(string_t& k) override {
        key_ = k;
        return true;
    }
    bool end_object() override { return --depth_ == 0; }
    bool start_array(std::size_t) override { return inCells_ = key_ == "cells"; }
    bool end_array() override {
        inCells_ = false;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

  private:
    // Held by reference, so the record must outlive the reader.
    Line& line_;
    std::string key_;
    bool inCells_ = false;
    int depth_ = 0;
};

} // namespace

// The sum is rounded to float before the cap, because the result is compared exactly. Skill 30 at
// health 0.5 gives 40; skill 150 at health 0.25 gives 165, capped to 160.
float Boosted(float skill, float health) {
    float v =
        static_cast<float>((1.0 - static_cast<double>(health)) * 20.0 + static_cast<double>(skill));
    return v > 160.0f ? 160.0f : v;
}

TraceFacts Gather(const std::string& path) {
    TraceFacts f;
    std::ifstream in(path, std::ios::binary);
    // A missing trace would give no facts, and every count of a fault would be 0.
    if (!in)
        ADD_FAILURE() << "cannot read " << path;
    std::string lastDebug;
    std::map<std::string, float> reads;
    float health = NAN;
    uint64_t pass = UINT64_MAX;
    uint32_t player = 0;
    std::set<uint32_t> live;
    Line e;
    LineReader reader(e);
    std::string previous;
    for (std::string line; std::getline(in, line);) {
        ++f.lines;
        // Most lines repeat the one before to the byte (a pass's calls share their time, and
        // the sweep's look-ups of empty roster cells are alike): the same text, the same line.
        if (line != previous) {
            if (!json::sax_parse(line, &reader)) {
                ++f.unreadLines;
                // The failed parse may have overwritten part of the record, so a repeat of the
                // last good line has to be parsed again.
                previous.clear();
                continue;
            }
            previous.swap(line);
        }
        const std::string& kind = e.kind;
        f.passStart.emplace(e.pass, e.t);
        // Freeing a handle that is not live, whether freed before or not created, counts as a
        // second free. A wait counts once however many strings are live.
        if (kind == "debug")
            lastDebug = e.text;
        else if (kind == "string-create")
            live.insert(e.handle);
        else if (kind == "string-free")
            f.stringsFreedTwice += live.erase(e.handle) == 1 ? 0 : 1;
        else if (kind == "wait")
            f.stringsLiveAtAWait += live.empty() ? 0 : 1;
        if (kind != "call")
            continue;
        if (e.pass != pass) {
            // A force is judged only by skills read in its own pass; the health and the player
            // carry over.
            pass = e.pass;
            reads.clear();
        }
        PassCount& c = f.passes[pass];
        const std::string& fn = e.function;
        ++c.calls;
        ++c.fn[fn];
        if (fn == "GetPlayer")
            player = e.result;
        else if (fn == "FindClosestActor" && e.result != player) {
            ++c.notPlayer;
            // Nobody within the radius (0) matches the roster's empty cells, so it is
            // never listed.
            if (e.result != 0)
                c.found.insert(e.result);
            else
                ++c.noOne;
        } else if (fn == "GetFormID") {
            // The emplace keeps the first time and the next line moves the last: listings at 2.0
            // and 9.5 leave (2.0, 9.5).
            auto [at, first] = f.listedAt.emplace(e.result, std::make_pair(e.t, e.t));
            at->second.second = e.t;
        } else if (fn == "Notification") {
            f.shown.push_back(e.text);
            f.shownAt.push_back(e.t);
            f.notificationsWithoutDebugFirst += lastDebug == e.text ? 0 : 1;
            // One debug line vouches for one notification, so a repeat needs its own.
            lastDebug.clear();
            if (e.text != "Be Careful!")
                ++c.toggles;
        } else if (fn == "GetActorValuePercentage")
            health = AsFloat(e.result);
        else if (fn == "GetActorValue")
            reads[e.text] = AsFloat(e.result);
        else if (fn == "ForceActorValue") {
            f.forcedActors.insert(e.actor);
            const std::string& skill = e.text;
            if (!reads.count(skill)) {
                ++f.forcesWithoutRead;
                continue;
            }
            // The third cell holds the forced value's bits. With no health read yet, the NaN
            // compares unequal and the force counts against the rule.
            f.forcesAgainstRule += AsFloat(e.cells.at(2)) == Boosted(reads[skill], health) ? 0 : 1;
            if (!f.firstBefore.count(skill))
                f.firstBefore[skill] = reads[skill];
            // Samples the health at judged forces 0, 11, 22 and so on, so 33 forces leave three.
            if (f.forces++ % 11 == 0)
                f.boostHealths.push_back(health);
        }
    }
    return f;
}
