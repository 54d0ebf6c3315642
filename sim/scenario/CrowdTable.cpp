/*
 * Reads one [[crowd]] table into a Crowd: how many actors, their ids, the disc they stand in,
 * their health range and their seed. It places no actor itself. The number of ids taken so far
 * doubles as the count of actors, so the player and the single actors must be entered in the same
 * FormIds before the first crowd is read.
 */
#include "sim/scenario/CrowdTable.h"

#include "sim/input/Limits.h"

#include <cmath>

namespace sim {

Crowd ReadCrowd(const Reader& r, const toml::table& t, FormIds& ids) {
    Crowd c;
    r.Keys(t,
           {"name", "count", "form_id", "center", "radius", "health", "health_unchecked", "skills",
            "seed"},
           "[[crowd]]");
    c.name = r.Name(r.Need(t, "name", "[[crowd]]"), "a crowd's \"name\"");
    const std::string where = "[[crowd]] " + Quoted(c.name);
    const toml::node& count = r.Need(t, "count", where);
    const int64_t n = r.Integer(count, where + " \"count\"");
    // A count of -1 would slip under the limit below and turn into 4294967295 in the cast to
    // uint32_t.
    if (n < 1)
        r.Fail(count.source(), where + " \"count\" must be at least 1");
    // Every actor so far holds a form id, and so does the player.
    const double actors = double(ids.Taken()) - 1 + double(n);
    // With the player and 3 actors, 4 ids are taken; a count of 10 then gives 4 - 1 + 10 = 13
    // actors, the player left out. The sum is a double, so a huge count cannot overflow it.
    if (actors > limits::Actors.value)
        r.Fail(count.source(), where + " brings the actors to " + LimitNumber(actors) +
                                   ", past the limit, " + Describe(limits::Actors));
    c.count = static_cast<uint32_t>(n);
    const toml::node& id = r.Need(t, "form_id", where);
    c.firstFormId = r.FormId(id, where + " \"form_id\"");
    // Comes after the limit check because it enters one id for each member: 0x100 with count 3
    // takes 0x100 to 0x102.
    ids.Claim(id, c.firstFormId, c.count);
    c.center = r.Position(r.Need(t, "center", where), where + " \"center\"");
    const toml::node& radius = r.Need(t, "radius", where);
    c.radius = r.Float(radius, where + " \"radius\"");
    // Zero is allowed and shrinks the disc to its centre.
    if (c.radius < 0)
        r.Fail(radius.source(), where + " \"radius\" must not be negative");
    // The disc itself must lie within the floats, or its edge stands at infinity.
    for (float centre : {c.center.x, c.center.y})
        if (!(std::fabs(double(centre)) + c.radius <= limits::Float.value))
            r.Fail(radius.source(), where +
                                        " reaches past the limit of a 32-bit float (its "
                                        "centre and radius), " +
                                        Describe(limits::Float) + " in magnitude");
    const bool unchecked = r.HealthUnchecked(t, where);
    // A single fraction sets both ends of the range, so 0.5 gives 0.5 to 0.5. Without the key both
    // ends stay at 1.
    if (auto h = r.Find(t, "health")) {
        if (h->is_array()) {
            const toml::array& range = *h->as_array();
            if (range.size() != 2)
                r.Fail(h->source(), where + " \"health\" must be a fraction or [low, high]");
            c.healthLow = r.Fraction(range[0], where + " lowest \"health\"", unchecked);
            c.healthHigh = r.Fraction(range[1], where + " highest \"health\"", unchecked);
        } else
            c.healthLow = c.healthHigh = r.Fraction(*h, where + " \"health\"", unchecked);
    }
    if (auto v = r.Find(t, "skills"))
        c.skills = r.Skills(*v, where);
    // A negative seed wraps to a large unsigned one, -1 to 2^64 - 1. Without the key the seed
    // stays 1.
    if (auto v = r.Find(t, "seed"))
        c.seed = static_cast<uint64_t>(r.Integer(*v, where + " \"seed\""));
    return c;
}

} // namespace sim
