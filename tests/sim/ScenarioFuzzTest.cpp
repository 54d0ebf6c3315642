// Mutants of a bundled scenario against zarvok-sim's promise for any input: it plays
// (exit 0, an account that parses, lists no engine error and finds every rule kept, or
// exit 8 with an account that finds one broken) or it is refused (exit 2, one message on
// stderr, its lines within 80 columns, no output folder); never a hang, a crash or a
// runaway file.
// Bounded and seeded: the same mutants every run. A shard per bundled scenario, each
// registered with ctest on its own, so that they run side by side.
//
// Every mutant is read in-process first, as zarvok-sim reads it, and a refusal must be
// one printable line. zarvok-sim itself then plays every mutant that is read and says
// something new (not only a comment changed), and one refused mutant in RefusedSample:
// most mutants are refused, and a Wine process each would cost the suite's wall time for
// little.
#include "sim/input/ExitCodes.h"
#include "sim/scenario/Scenario.h"
#include "sim/scenario/Toml.h"
#include "tests/sim/LineControls.h"
#include "tests/sim/Refusal.h"
#include "tests/sim/SimRun.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr uint64_t Seed = 0x5EED0012;
constexpr int Mutants = 200;
constexpr int RefusedSample = 25;
// Played mutants stop here: the promise is about the input, not the whole scenario.
constexpr const char* PlayedPasses = "30";
constexpr unsigned long RunTimeoutMs = 60000;
constexpr uintmax_t RunawayBytes = 64u << 20;
constexpr unsigned long RulesBroken = SimExit_RulesBroken;

// The standard fixes mt19937_64's numbers for a seed: the same mutants everywhere.
struct Random {
    std::mt19937_64 engine;
    size_t Below(size_t n) { return n == 0 ? 0 : static_cast<size_t>(engine() % n); }
};

std::string Repeat(const std::string& part, size_t times) {
    std::string text;
    for (size_t i = 0; i < times; ++i)
        text += part;
    return text;
}

// What a hostile hand or a broken editor puts into a scenario.
std::string HostileToken(Random& random) {
    static const char* const tokens[] = {
        "inf", "-inf", "nan", "-1e30", "1e39", "1e308", "-0", "1e-9", "0", "-1",
        "99999999999999999999999", "9223372036854775807", "-9223372036854775808", "0xFFFFFFFF",
        "\"\\u0000\"", "\"\\u001b[2J\"", "\"a\\nb\"", "true", "[]", "{}", "[[]]", "\x00",
        "\x1b[31m", "\r", "\x7f", "\xc2\x9b",
        // The bidirectional controls, which reorder a line: raw, and escaped in a string.
        "\xe2\x80\xae", "\xe2\x81\xa6", "\xe2\x80\x8f", "\xd8\x9c", "\"\\u202E\"",
        "\"\\u2067x\\u200E\"", "\"\\u061C\"", "\xff\xfe", "\xc3\x28", "=", "[", "]", "{", "}", ".",
        ",", "\"", "'''",
        "\n[[crowd]]\nname = \"z\"\ncount = 2000000\nform_id = 0x7000000\ncenter = [0, 0]\n"
        "radius = 9\n",
        "\n[[combat]]\nstart = 0\n", "\npasses = 1000000\n", "\nframe_ms = 0.1\n"};
    const size_t kinds = std::size(tokens) + 5;
    switch (const size_t k = random.Below(kinds); k) {
    case std::size(tokens):
        return "\n[" + Repeat("a.", 20 + random.Below(60000)) + "a]\n";
    case std::size(tokens) + 1:
        return "x = " + Repeat("[", 200 + random.Below(200)) + Repeat("]", 400) + "\n";
    case std::size(tokens) + 2:
        return "y = " + Repeat("{a=", 20 + random.Below(300)) + "1" + Repeat("}", 320) + "\n";
    case std::size(tokens) + 3:
        return "\"" + std::string(1000 + random.Below(200000), 'x') + "\"";
    case std::size(tokens) + 4:
        return std::string(1, static_cast<char>(random.Below(32)));
    default:
        return std::string(tokens[k], tokens[k][0] == '\0' ? 1 : std::strlen(tokens[k]));
    }
}

// The start and length of a number in the text, chosen at random; length 0: none.
std::pair<size_t, size_t> SomeNumber(const std::string& text, Random& random) {
    std::vector<std::pair<size_t, size_t>> numbers;
    for (size_t i = 0; i < text.size();) {
        const bool starts = (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '-') &&
                            (i == 0 || std::strchr(" =[,{", text[i - 1]) != nullptr);
        size_t end = i;
        if (starts)
            while (end < text.size() && std::strchr("0123456789.-+eExXabcdefABCDEF_", text[end]))
                ++end;
        if (end > i) {
            numbers.emplace_back(i, end - i);
            i = end;
        } else
            ++i;
    }
    return numbers.empty() ? std::pair<size_t, size_t>{0, 0}
                           : numbers[random.Below(numbers.size())];
}

// One to three edits of the text: a flipped bit, bytes left out or written twice, a
// hostile token spliced in or put in place of a number.
std::string Mutate(std::string text, Random& random) {
    for (size_t edits = 1 + random.Below(3); edits > 0; --edits) {
        const size_t at = random.Below(text.size() + 1);
        const size_t length = std::min(text.size() - at, 1 + random.Below(40));
        switch (random.Below(5)) {
        case 0:
            if (at < text.size())
                text[at] = static_cast<char>(text[at] ^ (1 << random.Below(8)));
            break;
        case 1:
            text.erase(at, length);
            break;
        case 2:
            text.insert(at, text.substr(at, length));
            break;
        case 3:
            text.insert(at, HostileToken(random));
            break;
        default:
            if (const auto [start, size] = SomeNumber(text, random); size > 0)
                text.replace(start, size, HostileToken(random));
        }
    }
    return text;
}

uintmax_t FolderBytes(const std::string& dir) {
    std::error_code ignored;
    uintmax_t bytes = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir, ignored))
        if (entry.is_regular_file(ignored))
            bytes += entry.file_size(ignored);
    return bytes;
}

// What is wrong with one mutant's run; "" when it kept the promise.
std::string Broken(const ProcessResult& r, const std::string& mutant, const std::string& out) {
    if (r.timedOut)
        return "no end within the timeout";
    std::string printed = r.err + r.out, control;
    printed.erase(std::remove_if(printed.begin(), printed.end(),
                                 [](char c) { return c == '\r' || c == '\n'; }),
                  printed.end());
    if (ChangesHowALineShows(printed, &control))
        return "a control in what was printed: " + testing::PrintToString(control);
    if (r.exitCode == 2) {
        std::string problem;
        OneMessage(r.err, {mutant, out}, problem);
        if (!problem.empty())
            return "refused without one message on stderr: " + problem;
        if (FileExists(out))
            return "refused, but an output folder was written";
        return {};
    }
    // A run that plays ends with 0, or with 8 where the account finds a rule broken.
    if (r.exitCode != 0 && r.exitCode != RulesBroken)
        return "exit code " + std::to_string(r.exitCode);
    if (FolderBytes(out) > RunawayBytes)
        return "a runaway output of " + std::to_string(FolderBytes(out)) + " bytes";
    try {
        const nlohmann::json account = ReadJson(out + "\\account.json");
        if (account.at("engine_errors") != 0)
            return "engine errors in a played run";
        const bool kept = account.at("rules_kept").get<bool>();
        if (kept == (r.exitCode == RulesBroken))
            return "exit code " + std::to_string(r.exitCode) + ", but the account says " +
                   (kept ? "the plugin kept its rules"
                         : "it broke " + account["rules_broken"].dump());
    } catch (const std::exception& e) {
        return std::string("account.json does not parse: ") + e.what();
    }
    return {};
}

class ScenarioFuzz : public testing::TestWithParam<const char*> {};

TEST_P(ScenarioFuzz, EveryMutantPlaysOrIsRefusedInOneLine) {
    const std::string scenario = GetParam();
    const std::string original = ReadFileBytes(Scenario(scenario));
    ASSERT_FALSE(original.empty()) << scenario;
    const std::string dir = MakeTempDir("sim-fuzz");
    uint64_t seed = Seed;
    for (char c : scenario)
        seed = seed * 131 + static_cast<unsigned char>(c);
    Random random{std::mt19937_64(seed)};
    std::vector<std::string> mutants, problems;
    std::vector<toml::table> said = {toml::parse(original)};
    std::vector<std::vector<std::string>> runs;
    int read = 0;
    for (int i = 0; i < Mutants; ++i) {
        mutants.push_back(Mutate(original, random));
        const std::string file = dir + "\\mutant" + std::to_string(i) + ".toml";
        WriteFileBytes(file, mutants.back());
        std::string problem;
        bool run = i % RefusedSample == 0;
        try {
            sim::LoadScenario(file);
            ++read;
            toml::table table = toml::parse(mutants.back());
            if (std::find(said.begin(), said.end(), table) == said.end()) {
                said.push_back(std::move(table));
                run = true;
            }
        } catch (const sim::ScenarioError& e) {
            problem = sim::BadRefusal(e.what());
        }
        problems.push_back(problem);
        if (run)
            runs.push_back({file, "--out", dir + "\\out" + std::to_string(i), "--passes",
                            PlayedPasses, std::to_string(i)});
    }
    std::vector<std::vector<std::string>> args = runs;
    for (auto& a : args)
        a.pop_back(); // the mutant's number, ours
    const std::vector<ProcessResult> results = RunSimEach(args, RunTimeoutMs);
    int played = 0;
    for (size_t k = 0; k < runs.size(); ++k) {
        const size_t i = std::stoul(runs[k].back());
        const std::string broken = Broken(results[k], runs[k][0], runs[k][2]);
        problems[i] += broken.empty() ? "" : (problems[i].empty() ? "" : "; ") + broken;
        played += results[k].exitCode == 0;
        if (!broken.empty())
            problems[i] += "\nstderr: " + results[k].err.substr(0, 2000);
    }
    for (int i = 0; i < Mutants; ++i)
        if (!problems[i].empty()) {
            // Kept beside the test for a look: the mutant that broke the promise.
            const std::string kept = "fuzz-" + scenario + "-" + std::to_string(i) + ".toml";
            WriteFileBytes(kept, mutants[i]);
            ADD_FAILURE() << "mutant " << i << " (kept as " << kept << "): " << problems[i];
        }
    std::printf("%s: %d mutants, %d read, %d refused; zarvok-sim ran %zu, played %d\n",
                scenario.c_str(), Mutants, read, Mutants - read, runs.size(), played);
    // Both halves of the promise are tried: a reader that refused every mutant would
    // leave "it plays" untested.
    EXPECT_GT(read, 0) << "no mutant was read";
    EXPECT_GT(played, 0) << "no mutant was played";
    RemoveTree(dir);
}

INSTANTIATE_TEST_SUITE_P(Bundled, ScenarioFuzz,
                         testing::Values("default", "long-fight", "climbing", "no-settings",
                                         "crowd"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace
