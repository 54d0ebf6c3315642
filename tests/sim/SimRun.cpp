/*
 * Plays the simulator as a child process and turns what it leaves, JSON files and printed text,
 * into values a test can check. Runs go through RunProcess or RunProcessEach, and the readers then
 * take the files by path, so a run must have ended first. The two layout checks split text into
 * lines, and OneMessage leaves measuring the width to TooWide.
 */
#include "tests/sim/SimRun.h"

#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

ProcessResult RunSim(const std::vector<std::string>& args) {
    return RunProcess(WinPath(ZARVOK_SIM), args);
}

std::vector<ProcessResult> RunSimEach(const std::vector<std::vector<std::string>>& runs,
                                      unsigned long timeoutMs) {
    std::vector<ProcessRun> each;
    for (const std::vector<std::string>& args : runs)
        each.push_back({WinPath(ZARVOK_SIM), args, ""});
    return RunProcessEach(each, timeoutMs);
}

std::string Scenario(const std::string& name) {
    return WinPath(std::string(ZARVOK_SCENARIOS) + "/" + name + ".toml");
}

nlohmann::json ReadJson(const std::string& path) {
    // A file that cannot be opened reads as empty input, on which the parser throws, so the caller
    // gets no empty value.
    std::ifstream in(path, std::ios::binary);
    return nlohmann::json::parse(in);
}

std::vector<nlohmann::json> ReadJsonLines(const std::string& path) {
    std::vector<nlohmann::json> lines;
    std::ifstream in(path, std::ios::binary);
    // A trace that was never written is no trace without lines.
    if (!in)
        ADD_FAILURE() << "cannot read " << path;
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(nlohmann::json::parse(line));
    return lines;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::vector<std::string> TooWide(const std::string& printed, size_t most,
                                 const std::vector<std::string>& paths) {
    std::vector<std::string> wide;
    for (const std::string& line : SplitLines(printed)) {
        const size_t text = line.find_first_not_of(' ');
        // The test for npos comes first because substr would throw on a blank line. Text after the
        // path, even a space, ends the exemption.
        const bool path = text != std::string::npos &&
                          std::find(paths.begin(), paths.end(), line.substr(text)) != paths.end();
        size_t columns = 0;
        // UTF-8 continuation bytes (10xxxxxx) add nothing: "é" is C3 A9 and counts 1 + 0.
        for (char c : line)
            columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        if (columns > most && !path)
            wide.push_back(line);
    }
    return wide;
}

std::string OneMessage(const std::string& err, const std::vector<std::string>& paths,
                       std::string& problem) {
    const std::vector<std::string> lines = SplitLines(err);
    problem.clear();
    if (lines.empty() || lines[0].empty() || lines[0][0] == ' ')
        problem = "no message begins stderr: " + err;
    std::string joined;
    // Stops after the first faulty line, so on a problem the joined text may be incomplete.
    for (size_t i = 0; i < lines.size() && problem.empty(); ++i) {
        const std::string& line = lines[i];
        if (i > 0 && (line.compare(0, 2, "  ") != 0 || line.size() < 3 || line[2] == ' '))
            problem = "a line that does not go on the message: " + line;
        const std::string text = i == 0 ? line : line.substr(2);
        // A word longer than the line stands alone only where it holds a path.
        bool wholePath = false;
        // With the path cut out, no space may remain: a quoted path followed by a comma passes,
        // even if the path itself holds spaces. An empty path is skipped, since it is found in any
        // text and would excuse every long single word.
        for (const std::string& path : paths)
            if (const size_t at = text.find(path); !path.empty() && at != std::string::npos)
                wholePath = wholePath || (std::string(text).erase(at, path.size()).find(' ') ==
                                          std::string::npos);
        // No paths are passed on, because TooWide would excuse only a bare path, not one with
        // punctuation attached.
        if (!TooWide(line, TerminalColumns, {}).empty() && !wholePath)
            problem = "a line wider than the terminal: " + line;
        joined += (i == 0 ? "" : " ") + text;
    }
    return joined;
}

std::vector<std::string> OutputFiles(const std::string& out) {
    return {out + "\\trace.jsonl", out + "\\account.json", out + "\\report.html"};
}
