#include "tests/sim/SimRun.h"

#include "tests/support/TestPaths.h"

#include <atomic>
#include <fstream>
#include <thread>

ProcessResult RunSim(const std::vector<std::string>& args) {
    return RunProcess(WinPath(ZARVOK_SIM), args);
}

std::vector<ProcessResult> RunSimEach(const std::vector<std::vector<std::string>>& runs,
                                      unsigned long timeoutMs) {
    // Four at a time: ctest runs other tests beside this one.
    std::vector<ProcessResult> results(runs.size());
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w)
        workers.emplace_back([&] {
            for (size_t i; (i = next++) < runs.size();)
                results[i] = RunProcess(WinPath(ZARVOK_SIM), runs[i], "", timeoutMs);
        });
    for (std::thread& worker : workers)
        worker.join();
    return results;
}

std::string Scenario(const std::string& name) {
    return WinPath(std::string(ZARVOK_SCENARIOS) + "/" + name + ".toml");
}

nlohmann::json ReadJson(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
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
