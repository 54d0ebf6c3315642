/*
 * Turns one [[combat]], [[press]] or [[edit]] table into its schedule entry. Each function first
 * refuses unknown keys, then reads the required time and after it the optional or alternative
 * keys. A mistake throws out of the Reader, so no half-filled entry is ever returned. Times are
 * written in seconds and kept in milliseconds.
 */
#include "sim/scenario/ScheduleTables.h"

#include <cstdint>

namespace sim {

CombatPeriod ReadCombat(const Reader& r, const toml::table& t) {
    r.Keys(t, {"start", "end"}, "[[combat]]");
    CombatPeriod p;
    p.startMs = r.Time(r.Need(t, "start", "[[combat]]"), "a combat's \"start\"");
    if (auto e = r.Find(t, "end")) {
        p.endMs = r.Time(*e, "a combat's \"end\"");
        // An equal end is refused too: start = 2 and end = 2 give 2000 <= 2000. Without an "end",
        // endMs keeps its default.
        if (p.endMs <= p.startMs)
            r.Fail(e->source(), "a combat's \"end\" must come after its \"start\"");
    }
    return p;
}

ScheduledPress ReadPress(const Reader& r, const toml::table& t) {
    r.Keys(t, {"at", "hold", "key"}, "[[press]]");
    ScheduledPress k;
    k.atMs = r.Time(r.Need(t, "at", "[[press]]"), "a press's \"at\"");
    if (auto h = r.Find(t, "hold"))
        k.holdMs = r.Time(*h, "a press's \"hold\"");
    if (auto v = r.Find(t, "key")) {
        const int64_t key = r.Integer(*v, "a press's \"key\"");
        // Checked while still 64 bits wide, as the cast below would turn 256 into 0.
        if (key < 1 || key > 255)
            r.Fail(v->source(), "a press's \"key\" is a virtual-key code, 1 to 255");
        k.key = static_cast<uint8_t>(key);
    }
    k.line = static_cast<int>(t.source().begin.line);
    k.column = static_cast<int>(t.source().begin.column);
    return k;
}

SettingsEdit ReadEdit(const Reader& r, const toml::table& t) {
    r.Keys(t, {"at", "text", "state", "remove"}, "[[edit]]");
    SettingsEdit e;
    e.atMs = r.Time(r.Need(t, "at", "[[edit]]"), "an edit's \"at\"");
    const toml::node* text = r.Find(t, "text");
    const toml::node* state = r.Find(t, "state");
    const toml::node* remove = r.Find(t, "remove");
    // Each comparison counts as 0 or 1, so a sum of 0 or 2 is refused. The last branch below may
    // therefore use remove without a null test.
    if ((text != nullptr) + (state != nullptr) + (remove != nullptr) != 1)
        r.Fail(t.source(), "[[edit]] needs exactly one of \"text\", \"state\" or \"remove\"");
    if (text != nullptr) {
        e.kind = SettingsEdit::Kind::Replace;
        e.text = r.String(*text, "an edit's \"text\"");
    } else if (state != nullptr) {
        e.kind = SettingsEdit::Kind::SetState;
        const int64_t v = r.Integer(*state, "an edit's \"state\"");
        if (v < INT32_MIN || v > INT32_MAX)
            r.Fail(state->source(), "an edit's \"state\" must fit 32 bits");
        e.state = static_cast<int32_t>(v);
    } else {
        if (!r.Bool(*remove, "an edit's \"remove\""))
            r.Fail(remove->source(), "\"remove\" can only be true");
        e.kind = SettingsEdit::Kind::Remove;
    }
    return e;
}

} // namespace sim
