/*
 * Carries the record of what made a trace from one run to its replay. MadeByOf takes it from the
 * run's options, MadeByLine writes it as one line of JSON, ReadMadeBy parses such a line back, and
 * MadeByMismatch compares the result with the current run's record. Writer and reader must agree
 * on Kind, the key names and null standing for zero passes.
 */
#include "sim/input/MadeBy.h"

#include <nlohmann/json.hpp>

namespace sim {

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* Kind = "made-by";
// The digest's first digits name a scenario well enough in a refusal.
constexpr size_t DigestShown = 12;

// "default.toml (SHA-256 9c1b0e4f2a7d) with no --passes"
std::string Described(const MadeBy& m, bool skewShown) {
    std::string text = m.scenario + " (SHA-256 " + m.sha256.substr(0, DigestShown) + ")";
    text += m.passes != 0 ? " with --passes " + std::to_string(m.passes) : " with no --passes";
    if (skewShown)
        text += " and --stack-skew " + std::to_string(m.stackSkew);
    return text;
}

} // namespace

MadeBy MadeByOf(const RunOptions& options, const std::string& sha256) {
    return {options.scenarioPath, sha256, options.passLimit, options.stackSkew};
}

std::string MadeByLine(const MadeBy& made) {
    const Json line = {{"t", 0.0},
                       {"pass", 0},
                       {"kind", Kind},
                       {"scenario", made.scenario},
                       {"sha256", made.sha256},
                       {"passes", made.passes != 0 ? Json(made.passes) : Json(nullptr)},
                       {"stack_skew", made.stackSkew}};
    // The replace handler puts U+FFFD for bytes that are not UTF-8, where the default would throw.
    return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string ReadMadeBy(std::string_view line, bool& present, MadeBy& made) {
    present = false;
    // With exceptions off, malformed text yields a discarded value, which is no object and so
    // counts as no record.
    const Json j = Json::parse(line, nullptr, false);
    if (!j.is_object() || j.value("kind", "") != Kind)
        return {};
    present = true;
    const auto text = [&](const char* key, std::string& into) {
        if (!j.contains(key) || !j[key].is_string())
            return false;
        into = j[key].get<std::string>();
        return true;
    };
    // Only unsigned integers pass, so -1 and 2.5 are refused; null is read as 0 for passes but
    // refused for stack_skew.
    const auto number = [&](const char* key, uint64_t& into, bool nullable) {
        if (nullable && j.contains(key) && j[key].is_null()) {
            into = 0;
            return true;
        }
        if (!j.contains(key) || !j[key].is_number_unsigned())
            return false;
        into = j[key].get<uint64_t>();
        return true;
    };
    // The checks stop at the first failure, which can leave made partly filled with present
    // already true.
    if (!text("scenario", made.scenario) || !text("sha256", made.sha256) ||
        made.sha256.size() != 64 || !number("passes", made.passes, true) ||
        !number("stack_skew", made.stackSkew, false))
        return "its first line, the record of what made it, is not whole";
    return {};
}

std::string MadeByMismatch(const std::string& tracePath, const MadeBy& trace, const MadeBy& run) {
    if (trace.sha256 == run.sha256 && trace.passes == run.passes &&
        trace.stackSkew == run.stackSkew)
        return {};
    // One nonzero skew shows both, so a trace at 4 against a run at 0 reads as 4 and 0.
    const bool skewShown = trace.stackSkew != 0 || run.stackSkew != 0;
    return "--replay " + tracePath + " was made by " + Described(trace, skewShown) + ", not by " +
           Described(run, skewShown) + ": replay it with what made it";
}

} // namespace sim
