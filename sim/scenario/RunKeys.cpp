// The scenario's top-level keys: its name and how long the run lasts.
#include "sim/scenario/TableReaders.h"

#include <cmath>

namespace sim {

void ReadRunKeys(const Reader& r, const toml::table& root, Scenario& s) {
    if (auto n = r.Find(root, "name"))
        s.name = r.String(*n, "\"name\"");
    if (auto n = r.Find(root, "description"))
        s.description = r.String(*n, "\"description\"");
    if (auto n = r.Find(root, "frame_ms")) {
        s.frameMs = r.Number(*n, "\"frame_ms\"");
        if (std::isnan(s.frameMs) || s.frameMs < 0)
            r.Fail(n->source(), "negative time " + Reader::Format(s.frameMs) +
                                    " ms for \"frame_ms\" (the time one frame takes)");
        if (!(s.frameMs > 0) || s.frameMs > 10000)
            r.Fail(n->source(), "\"frame_ms\" must lie above 0 and at most 10000");
    }
    const toml::node* duration = r.Find(root, "duration");
    const toml::node* passes = r.Find(root, "passes");
    if (duration != nullptr) {
        s.durationMs = r.Time(*duration, "\"duration\"");
        if (s.durationMs <= 0)
            r.Fail(duration->source(), "\"duration\" must be more than 0 seconds");
    }
    if (passes != nullptr) {
        const int64_t n = r.Integer(*passes, "\"passes\"");
        if (n < 1)
            r.Fail(passes->source(), "\"passes\" must be at least 1");
        s.passLimit = static_cast<uint64_t>(n);
    }
    if (duration == nullptr && passes == nullptr)
        s.durationMs = 60000;
    if (auto n = r.Find(root, "real_time_start"))
        s.realTimeStart = r.Time(*n, "\"real_time_start\"") / 1000.0;
}

} // namespace sim
