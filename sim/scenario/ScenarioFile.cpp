// A scenario read from its file, by the platform's file functions, which give the
// system's reason when it cannot be read; ParseScenario alone stays plain C++ (the fuzz
// lane builds it for Linux).
#include "sim/input/Limits.h"
#include "sim/input/ReadFile.h"
#include "sim/input/Sha256.h"
#include "sim/scenario/Scenario.h"

namespace sim {

Scenario LoadScenario(const std::string& path) {
    std::string text;
    const auto limit = static_cast<size_t>(limits::ScenarioBytes.value);
    if (const unsigned long error = ReadWholeFile(path, limit, text)) {
        if (error == FileTooLarge)
            throw ScenarioError(path, 0, 0,
                                "the scenario file is larger than the limit, " +
                                    Describe(limits::ScenarioBytes));
        throw ScenarioError(path, 0, 0,
                            "cannot open the scenario file: " + PathReason(path, error));
    }
    Scenario s = ParseScenario(text, path);
    s.sha256 = Sha256Hex(text);
    return s;
}

} // namespace sim
