/*
 * Starts zarvok-sim through the process helpers and turns what a run leaves, printed text and JSON
 * files, into values a test can compare. The program's path is filled in here, so a test gives
 * arguments alone. The functions share no state.
 */
#include "tests/sim/SimRun.h"

#include "tests/support/TestPaths.h"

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
    std::ifstream in(path, std::ios::binary);
    // A missing file reads as empty text, on which parse throws.
    return nlohmann::json::parse(in);
}

std::vector<nlohmann::json> ReadJsonLines(const std::string& path) {
    std::vector<nlohmann::json> lines;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(nlohmann::json::parse(line));
    return lines;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::vector<std::string> TooWide(const std::string& printed, size_t most) {
    std::vector<std::string> wide;
    for (const std::string& line : SplitLines(printed)) {
        // A path as Windows writes it, or one word with a slash in it.
        const size_t text = line.find_first_not_of(' ');
        const std::string word = text == std::string::npos ? "" : line.substr(text);
        // C:\my runs\out counts by its start, spaces and all; out/report.html counts because it
        // has a slash and no space.
        const bool path =
            (word.size() > 2 && word[1] == ':' && word[2] == '\\') ||
            (word.find(' ') == std::string::npos && word.find_first_of("/\\") != std::string::npos);
        size_t columns = 0;
        // UTF-8 continuation bytes have the form 10xxxxxx; leaving them out counts a two-byte
        // letter as one column.
        for (char c : line)
            columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        if (columns > most && !path)
            wide.push_back(line);
    }
    return wide;
}
