// The scenario reader on any text: it reads it or refuses it with one printable
// line, and nothing else: no other exception, no crash, no sanitizer report. The
// run that drives it bounds each input's time and the memory.
#include "sim/scenario/Scenario.h"
#include "tests/sim/Refusal.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        sim::ParseScenario(text, "fuzz.toml");
    } catch (const sim::ScenarioError& e) {
        const std::string bad = sim::BadRefusal(e.what());
        if (!bad.empty()) {
            std::fprintf(stderr, "%s:\n%s\n", bad.c_str(), e.what());
            std::abort();
        }
    }
    return 0;
}
