/*
 * Reads the scenario's top-level keys into a Scenario and checks them against the shared limits.
 * Frame time, duration and passes are read first, because CheckLength needs all three to judge the
 * run's length. Keys that are absent leave the Scenario's defaults in place, except that a run
 * with neither duration nor passes gets 60 seconds. Mistakes go to the Reader's Fail with the
 * place in the file they belong to.
 */
#include "sim/scenario/RunKeys.h"

#include "sim/input/Limits.h"

#include <cmath>

namespace sim {

namespace {

// Words the limit for a refusal: "the limit, at most 1,000,000 passes".
std::string TheLimit(const Limit& limit) {
    return "the limit, " + Describe(limit);
}

void ReadFrame(const Reader& r, const toml::node& n, Scenario& s) {
    // Not a number is tested first because every comparison with it is false, so it would slip
    // through the range checks below.
    s.frameMs = r.Number(n, "\"frame_ms\"");
    if (std::isnan(s.frameMs))
        r.Fail(n.source(), "\"frame_ms\" must be a number of milliseconds, not nan");
    if (s.frameMs < 0)
        r.Fail(n.source(), "negative time " + Reader::Format(s.frameMs) +
                               " ms for \"frame_ms\" (the time one frame takes)");
    for (const Limit* limit : {&limits::FrameMin, &limits::FrameMax})
        if (limit == &limits::FrameMin ? s.frameMs < limit->value : s.frameMs > limit->value)
            r.Fail(n.source(),
                   "\"frame_ms\" " + Reader::Format(s.frameMs) + " ms is past " + TheLimit(*limit));
}

// Without "passes", the run's length in passes is its duration in frames.
void CheckLength(const Reader& r, const toml::node* duration, const toml::node* frame,
                 const toml::table& root, const Scenario& s) {
    // A given number of passes already bounds the run. This also keeps an endless duration out of
    // the division, since durationMs stays Forever only when "passes" stands alone.
    if (s.passLimit != 0)
        return;
    // A part of a frame still takes a whole pass: 1000 ms in frames of 30 ms is 33.3, so 34
    // passes.
    const double passes = std::ceil(s.durationMs / s.frameMs);
    if (passes <= limits::Passes.value)
        return;
    // Blames the key that was written, the duration before the frame time. With neither, the
    // defaults are at work and the table itself is the place.
    const toml::source_region& at = duration ? duration->source()
                                    : frame  ? frame->source()
                                             : root.source();
    r.Fail(at, "a run of " + Reader::Format(s.durationMs / 1000) + " s in frames of " +
                   Reader::Format(s.frameMs) + " ms takes " + LimitNumber(passes) +
                   " passes, past " + TheLimit(limits::Passes) +
                   " (\"passes\" ends the run sooner)");
}

} // namespace

void ReadRunKeys(const Reader& r, const toml::table& root, Scenario& s) {
    if (auto n = r.Find(root, "name"))
        s.name = r.Name(*n, "\"name\"");
    if (auto n = r.Find(root, "description"))
        s.description = r.Name(*n, "\"description\"");
    const toml::node* frame = r.Find(root, "frame_ms");
    if (frame != nullptr)
        ReadFrame(r, *frame, s);
    const toml::node* duration = r.Find(root, "duration");
    const toml::node* passes = r.Find(root, "passes");
    if (duration != nullptr) {
        // Compared in seconds, as the file gives it, so that the message shows the number its
        // writer knows; Time then supplies the milliseconds that are stored.
        const double seconds = r.Number(*duration, "\"duration\"");
        if (seconds > limits::Duration.value)
            r.Fail(duration->source(), "\"duration\" " + Reader::Format(seconds) + " s is past " +
                                           TheLimit(limits::Duration));
        s.durationMs = r.Time(*duration, "\"duration\"");
        if (s.durationMs <= 0)
            r.Fail(duration->source(), "\"duration\" must be more than 0 seconds");
    }
    if (passes != nullptr) {
        const int64_t n = r.Integer(*passes, "\"passes\"");
        // Zero is refused because a passLimit of 0 means that there is no limit. It also makes the
        // cast to unsigned below lose nothing.
        if (n < 1)
            r.Fail(passes->source(), "\"passes\" must be at least 1");
        if (n > limits::Passes.value)
            r.Fail(passes->source(),
                   "\"passes\" " + std::to_string(n) + " is past " + TheLimit(limits::Passes));
        s.passLimit = static_cast<uint64_t>(n);
    }
    // With "passes" alone the duration stays Forever, so the passes decide the length.
    if (duration == nullptr && passes == nullptr)
        s.durationMs = 60000;
    CheckLength(r, duration, frame, root, s);
    // Time gives milliseconds, but this field is kept in seconds.
    if (auto n = r.Find(root, "real_time_start"))
        s.realTimeStart = r.Time(*n, "\"real_time_start\"") / 1000.0;
}

} // namespace sim
