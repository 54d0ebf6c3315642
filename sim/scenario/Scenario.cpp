#include "sim/scenario/Scenario.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <set>
#include <sstream>

namespace sim {

namespace {

std::string ErrorText(const std::string& file, int line, int column, const std::string& message) {
    std::ostringstream text;
    text << file;
    if (line > 0)
        text << ':' << line << ':' << column;
    text << ": error: " << message;
    return text.str();
}

std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

std::string TypeName(const toml::node& node) {
    switch (node.type()) {
    case toml::node_type::string:
        return "a string";
    case toml::node_type::integer:
        return "an integer";
    case toml::node_type::floating_point:
        return "a floating-point number";
    case toml::node_type::boolean:
        return "a boolean";
    case toml::node_type::array:
        return "an array";
    case toml::node_type::table:
        return "a table";
    case toml::node_type::date:
        return "a date";
    case toml::node_type::time:
        return "a time";
    case toml::node_type::date_time:
        return "a date-time";
    case toml::node_type::none:
        break;
    }
    return "nothing";
}

// Reads nodes of one file; every mistake throws a ScenarioError at its place.
class Reader {
  public:
    explicit Reader(std::string file) : file_(std::move(file)) {}

    [[noreturn]] void Fail(const toml::source_region& at, const std::string& message) const {
        throw ScenarioError(file_, static_cast<int>(at.begin.line),
                            static_cast<int>(at.begin.column), message);
    }

    // Every key of the table must be one of `known`.
    void Keys(const toml::table& table, std::initializer_list<const char*> known,
              const std::string& where) const {
        for (auto&& [key, node] : table) {
            (void)node;
            bool found = false;
            for (const char* k : known)
                found = found || key.str() == k;
            if (!found) {
                std::string list;
                for (const char* k : known)
                    list += (list.empty() ? "" : ", ") + std::string(k);
                Fail(key.source(), "unknown key " + Quoted(key.str()) + " in " + where +
                                       " (known keys: " + list + ")");
            }
        }
    }

    const toml::node* Find(const toml::table& table, const char* key) const {
        return table.get(key);
    }

    const toml::node& Need(const toml::table& table, const char* key,
                           const std::string& where) const {
        const toml::node* node = table.get(key);
        if (node == nullptr)
            Fail(table.source(), where + " has no " + Quoted(key) + ", which it needs");
        return *node;
    }

    double Number(const toml::node& node, const std::string& what) const {
        if (auto i = node.as_integer())
            return static_cast<double>(i->get());
        if (auto f = node.as_floating_point())
            return f->get();
        Fail(node.source(), what + " must be a number, not " + TypeName(node));
    }

    double FiniteNumber(const toml::node& node, const std::string& what) const {
        const double value = Number(node, what);
        if (!std::isfinite(value))
            Fail(node.source(), what + " must be a finite number");
        return value;
    }

    // A time in seconds from the start of the run, returned in milliseconds.
    double Time(const toml::node& node, const std::string& what) const {
        const double seconds = Number(node, what);
        if (std::isnan(seconds))
            Fail(node.source(), what + " must be a time in seconds, not nan");
        if (seconds < 0)
            Fail(node.source(), "negative time " + Format(seconds) + " s for " + what +
                                    " (times count in seconds from the start of the run)");
        if (std::isinf(seconds))
            Fail(node.source(), what + " must be a finite time in seconds");
        return seconds * 1000.0;
    }

    int64_t Integer(const toml::node& node, const std::string& what) const {
        if (auto i = node.as_integer())
            return i->get();
        Fail(node.source(), what + " must be an integer, not " + TypeName(node));
    }

    std::string String(const toml::node& node, const std::string& what) const {
        if (auto s = node.as_string())
            return s->get();
        Fail(node.source(), what + " must be a string, not " + TypeName(node));
    }

    bool Bool(const toml::node& node, const std::string& what) const {
        if (auto b = node.as_boolean())
            return b->get();
        Fail(node.source(), what + " must be true or false, not " + TypeName(node));
    }

    const toml::table& Table(const toml::node& node, const std::string& what) const {
        if (auto t = node.as_table())
            return *t;
        Fail(node.source(), what + " must be a table, not " + TypeName(node));
    }

    const toml::array& Array(const toml::node& node, const std::string& what) const {
        if (auto a = node.as_array())
            return *a;
        Fail(node.source(), what + " must be an array, not " + TypeName(node));
    }

    // [[name]] entries: an array of tables.
    std::vector<const toml::table*> Tables(const toml::table& root, const char* key) const {
        std::vector<const toml::table*> tables;
        const toml::node* node = root.get(key);
        if (node == nullptr)
            return tables;
        const std::string what = "[[" + std::string(key) + "]]";
        const toml::array& array = Array(*node, Quoted(key) + " (written " + what + ")");
        for (const toml::node& entry : array)
            tables.push_back(&Table(entry, "each " + what + " entry"));
        return tables;
    }

    Vec3 Position(const toml::node& node, const std::string& what) const {
        const toml::array& a = Array(node, what);
        if (a.size() != 2 && a.size() != 3)
            Fail(node.source(), what + " must be [x, y] or [x, y, z], not " +
                                    std::to_string(a.size()) + " numbers");
        Vec3 p;
        p.x = static_cast<float>(FiniteNumber(a[0], what + " x"));
        p.y = static_cast<float>(FiniteNumber(a[1], what + " y"));
        if (a.size() == 3)
            p.z = static_cast<float>(FiniteNumber(a[2], what + " z"));
        return p;
    }

    uint32_t FormId(const toml::node& node, const std::string& what) const {
        const int64_t id = Integer(node, what);
        if (id <= 0 || id > 0xFFFFFFFFll)
            Fail(node.source(), what + " must lie in 1 to 0xFFFFFFFF (0 names no actor)");
        return static_cast<uint32_t>(id);
    }

    std::vector<std::pair<std::string, float>> Skills(const toml::node& node,
                                                      const std::string& where) const {
        const toml::table& table = Table(node, where + " \"skills\"");
        std::vector<std::pair<std::string, float>> skills;
        std::vector<const char*> known(std::begin(SkillNames), std::end(SkillNames));
        for (auto&& [key, value] : table) {
            if (std::find(known.begin(), known.end(), key.str()) == known.end()) {
                std::string list;
                for (const char* k : known)
                    list += (list.empty() ? "" : ", ") + std::string(k);
                Fail(key.source(), "unknown skill " + Quoted(key.str()) + " in " + where +
                                       " (skills: " + list + ")");
            }
            skills.emplace_back(std::string(key.str()),
                                static_cast<float>(Number(value, "skill " + Quoted(key.str()))));
        }
        return skills;
    }

    static std::string Format(double value) {
        std::ostringstream text;
        text << value;
        return text.str();
    }

  private:
    std::string file_;
};

void ReadPlace(const Reader& r, const toml::table& t, const std::string& where, ScenarioActor& a) {
    const toml::node* position = r.Find(t, "position");
    const toml::node* path = r.Find(t, "path");
    if (position != nullptr && path != nullptr)
        r.Fail(path->source(), where + " has both \"position\" and \"path\": give one");
    if (position != nullptr) {
        a.path.push_back({0, r.Position(*position, where + " \"position\"")});
        return;
    }
    if (path == nullptr)
        r.Fail(t.source(), where + " has no \"position\" (or \"path\"), which it needs");
    const toml::array& points = r.Array(*path, where + " \"path\"");
    if (points.empty())
        r.Fail(path->source(), where + " \"path\" needs at least one [t, x, y, z] point");
    for (const toml::node& point : points) {
        const toml::array& p = r.Array(point, "each point of " + where + " \"path\"");
        if (p.size() != 3 && p.size() != 4)
            r.Fail(point.source(), "a path point must be [t, x, y] or [t, x, y, z]");
        Waypoint w;
        w.timeMs = r.Time(p[0], "a path point's time");
        if (!a.path.empty() && w.timeMs <= a.path.back().timeMs)
            r.Fail(p[0].source(), "path times must increase from point to point");
        w.position.x = static_cast<float>(r.FiniteNumber(p[1], "a path point's x"));
        w.position.y = static_cast<float>(r.FiniteNumber(p[2], "a path point's y"));
        if (p.size() == 4)
            w.position.z = static_cast<float>(r.FiniteNumber(p[3], "a path point's z"));
        a.path.push_back(w);
    }
}

void ReadHealth(const Reader& r, const toml::table& t, const std::string& where, ScenarioActor& a) {
    if (const toml::node* mode = r.Find(t, "health_mode")) {
        const std::string m = r.String(*mode, where + " \"health_mode\"");
        if (m != "step" && m != "linear")
            r.Fail(mode->source(),
                   "\"health_mode\" must be \"step\" or \"linear\", not " + Quoted(m));
        a.healthLinear = m == "linear";
    }
    const toml::node* health = r.Find(t, "health");
    if (health == nullptr)
        return;
    if (health->is_number()) {
        a.health.push_back({0, static_cast<float>(r.Number(*health, where + " \"health\""))});
        return;
    }
    if (!health->is_array())
        r.Fail(health->source(), where +
                                     " \"health\" must be a fraction or an array of "
                                     "[t, fraction] points, not " +
                                     TypeName(*health));
    for (const toml::node& point : *health->as_array()) {
        const toml::array& p = r.Array(point, "each point of " + where + " \"health\"");
        if (p.size() != 2)
            r.Fail(point.source(), "a health point must be [t, fraction]");
        TimedValue v;
        v.timeMs = r.Time(p[0], "a health point's time");
        if (!a.health.empty() && v.timeMs <= a.health.back().timeMs)
            r.Fail(p[0].source(), "health times must increase from point to point");
        v.value = static_cast<float>(r.Number(p[1], "a health fraction"));
        a.health.push_back(v);
    }
    if (a.health.empty())
        r.Fail(health->source(), where + " \"health\" needs at least one [t, fraction] point");
}

// The "key" of section "main" in a settings text, read roughly as the profile reader
// would: section and key names without case, blanks trimmed, number in base 0.
int64_t SettingsKey(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    bool inMain = false;
    auto trim = [](std::string s) {
        const size_t b = s.find_first_not_of(" \t\r");
        const size_t e = s.find_last_not_of(" \t\r");
        return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
    };
    while (std::getline(in, line)) {
        line = trim(line);
        if (!line.empty() && line.front() == '[' && line.find(']') != std::string::npos) {
            inMain = ToLower(trim(line.substr(1, line.find(']') - 1))) == "main";
            continue;
        }
        const size_t eq = line.find('=');
        if (inMain && eq != std::string::npos && ToLower(trim(line.substr(0, eq))) == "key")
            return std::strtoll(trim(line.substr(eq + 1)).c_str(), nullptr, 0);
    }
    return 0;
}

} // namespace

ScenarioError::ScenarioError(const std::string& file_, int line_, int column_,
                             const std::string& message_)
    : std::runtime_error(ErrorText(file_, line_, column_, message_)), file(file_), line(line_),
      column(column_), message(message_) {}

std::string SettingsText(int64_t key, int64_t state) {
    return "[main]\r\nstate=" + std::to_string(state) + "\r\nkey=" + std::to_string(key) + "\r\n";
}

bool Scenario::InCombat(double timeMs) const {
    for (const CombatPeriod& p : combat)
        if (timeMs >= p.startMs && timeMs < p.endMs)
            return true;
    return false;
}

Vec3 PositionAt(const std::vector<Waypoint>& path, double timeMs) {
    if (path.empty())
        return {};
    if (timeMs <= path.front().timeMs)
        return path.front().position;
    if (timeMs >= path.back().timeMs)
        return path.back().position;
    auto next = std::upper_bound(path.begin(), path.end(), timeMs,
                                 [](double t, const Waypoint& w) { return t < w.timeMs; });
    const Waypoint& b = *next;
    const Waypoint& a = *(next - 1);
    const double f = (timeMs - a.timeMs) / (b.timeMs - a.timeMs);
    auto mix = [f](float u, float v) { return static_cast<float>(u + (double(v) - u) * f); };
    return {mix(a.position.x, b.position.x), mix(a.position.y, b.position.y),
            mix(a.position.z, b.position.z)};
}

float HealthAt(const ScenarioActor& actor, double timeMs) {
    const std::vector<TimedValue>& h = actor.health;
    if (h.empty())
        return 1.0f;
    if (timeMs <= h.front().timeMs)
        return h.front().value;
    auto next = std::upper_bound(h.begin(), h.end(), timeMs,
                                 [](double t, const TimedValue& v) { return t < v.timeMs; });
    if (next == h.end())
        return h.back().value;
    const TimedValue& a = *(next - 1);
    if (!actor.healthLinear)
        return a.value;
    const double f = (timeMs - a.timeMs) / (next->timeMs - a.timeMs);
    return static_cast<float>(a.value + (double(next->value) - a.value) * f);
}

Scenario LoadScenario(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw ScenarioError(path, 0, 0, "cannot open the scenario file");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ParseScenario(text, path);
}

Scenario ParseScenario(std::string_view text, const std::string& path) {
    toml::table root;
    try {
        root = toml::parse(text, std::string_view(path));
    } catch (const toml::parse_error& e) {
        throw ScenarioError(path, static_cast<int>(e.source().begin.line),
                            static_cast<int>(e.source().begin.column),
                            "not valid TOML: " + std::string(e.description()));
    }
    const Reader r(path);
    Scenario s;
    s.path = path;
    r.Keys(root,
           {"name", "description", "frame_ms", "duration", "passes", "real_time_start", "player",
            "actor", "crowd", "combat", "settings", "press", "edit"},
           "the scenario");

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

    std::set<uint32_t> formIds;
    auto claimFormId = [&](const toml::node& node, uint32_t id, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) {
            if (id + i < id)
                r.Fail(node.source(), "form ids run past 0xFFFFFFFF");
            if (!formIds.insert(id + i).second) {
                char hex[16];
                std::snprintf(hex, sizeof hex, "0x%X", id + i);
                r.Fail(node.source(), "form id " + std::string(hex) + " is already taken");
            }
        }
    };

    s.player.name = "Player";
    s.player.formId = 0x14;
    s.player.path.push_back({0, {0, 0, 0}});
    if (auto n = r.Find(root, "player")) {
        const toml::table& t = r.Table(*n, "\"player\" (written [player])");
        r.Keys(t, {"name", "form_id", "position", "path", "skills"}, "[player]");
        s.player.line = static_cast<int>(t.source().begin.line);
        if (auto v = r.Find(t, "name"))
            s.player.name = r.String(*v, "the player's \"name\"");
        if (auto v = r.Find(t, "form_id"))
            s.player.formId = r.FormId(*v, "the player's \"form_id\"");
        if (r.Find(t, "position") != nullptr || r.Find(t, "path") != nullptr) {
            s.player.path.clear();
            ReadPlace(r, t, "[player]", s.player);
        }
        if (auto v = r.Find(t, "skills"))
            s.player.skills = r.Skills(*v, "[player]");
    }
    formIds.insert(s.player.formId);

    for (const toml::table* t : r.Tables(root, "actor")) {
        ScenarioActor a;
        a.line = static_cast<int>(t->source().begin.line);
        r.Keys(*t, {"name", "form_id", "position", "path", "health", "health_mode", "skills"},
               "[[actor]]");
        a.name = r.String(r.Need(*t, "name", "[[actor]]"), "an actor's \"name\"");
        const std::string where = "[[actor]] " + Quoted(a.name);
        const toml::node& id = r.Need(*t, "form_id", where);
        a.formId = r.FormId(id, where + " \"form_id\"");
        claimFormId(id, a.formId, 1);
        ReadPlace(r, *t, where, a);
        ReadHealth(r, *t, where, a);
        if (auto v = r.Find(*t, "skills"))
            a.skills = r.Skills(*v, where);
        s.actors.push_back(std::move(a));
    }

    for (const toml::table* t : r.Tables(root, "crowd")) {
        Crowd c;
        r.Keys(*t, {"name", "count", "form_id", "center", "radius", "health", "skills", "seed"},
               "[[crowd]]");
        c.name = r.String(r.Need(*t, "name", "[[crowd]]"), "a crowd's \"name\"");
        const std::string where = "[[crowd]] " + Quoted(c.name);
        const toml::node& count = r.Need(*t, "count", where);
        const int64_t n = r.Integer(count, where + " \"count\"");
        if (n < 1 || n > 1000000)
            r.Fail(count.source(), where + " \"count\" must lie in 1 to 1000000");
        c.count = static_cast<uint32_t>(n);
        const toml::node& id = r.Need(*t, "form_id", where);
        c.firstFormId = r.FormId(id, where + " \"form_id\"");
        claimFormId(id, c.firstFormId, c.count);
        c.center = r.Position(r.Need(*t, "center", where), where + " \"center\"");
        const toml::node& radius = r.Need(*t, "radius", where);
        c.radius = static_cast<float>(r.FiniteNumber(radius, where + " \"radius\""));
        if (c.radius < 0)
            r.Fail(radius.source(), where + " \"radius\" must not be negative");
        if (auto h = r.Find(*t, "health")) {
            if (h->is_array()) {
                const toml::array& range = *h->as_array();
                if (range.size() != 2)
                    r.Fail(h->source(), where + " \"health\" must be a fraction or [low, high]");
                c.healthLow = static_cast<float>(r.Number(range[0], "the lowest health"));
                c.healthHigh = static_cast<float>(r.Number(range[1], "the highest health"));
            } else
                c.healthLow = c.healthHigh =
                    static_cast<float>(r.Number(*h, where + " \"health\""));
        }
        if (auto v = r.Find(*t, "skills"))
            c.skills = r.Skills(*v, where);
        if (auto v = r.Find(*t, "seed"))
            c.seed = static_cast<uint64_t>(r.Integer(*v, where + " \"seed\""));
        s.crowds.push_back(std::move(c));
    }

    for (const toml::table* t : r.Tables(root, "combat")) {
        r.Keys(*t, {"start", "end"}, "[[combat]]");
        CombatPeriod p;
        p.startMs = r.Time(r.Need(*t, "start", "[[combat]]"), "a combat's \"start\"");
        if (auto e = r.Find(*t, "end")) {
            p.endMs = r.Time(*e, "a combat's \"end\"");
            if (p.endMs <= p.startMs)
                r.Fail(e->source(), "a combat's \"end\" must come after its \"start\"");
        }
        s.combat.push_back(p);
    }

    int64_t settingsKey = 0;
    if (auto n = r.Find(root, "settings")) {
        const toml::table& t = r.Table(*n, "\"settings\" (written [settings])");
        r.Keys(t, {"text", "key", "state"}, "[settings]");
        s.hasSettings = true;
        const toml::node* text = r.Find(t, "text");
        const toml::node* key = r.Find(t, "key");
        const toml::node* state = r.Find(t, "state");
        if (text != nullptr && (key != nullptr || state != nullptr))
            r.Fail(text->source(), "[settings] takes either \"text\" or \"key\" and \"state\"");
        if (text != nullptr) {
            s.settingsText = r.String(*text, "[settings] \"text\"");
            settingsKey = SettingsKey(s.settingsText);
        } else {
            settingsKey = key ? r.Integer(*key, "[settings] \"key\"") : 0;
            const int64_t st = state ? r.Integer(*state, "[settings] \"state\"") : 0;
            s.settingsText = SettingsText(settingsKey, st);
        }
    }

    for (const toml::table* t : r.Tables(root, "press")) {
        r.Keys(*t, {"at", "hold", "key"}, "[[press]]");
        ScheduledPress k;
        k.atMs = r.Time(r.Need(*t, "at", "[[press]]"), "a press's \"at\"");
        if (auto h = r.Find(*t, "hold"))
            k.holdMs = r.Time(*h, "a press's \"hold\"");
        int64_t key = settingsKey & 0xFF;
        if (auto v = r.Find(*t, "key")) {
            key = r.Integer(*v, "a press's \"key\"");
            if (key < 1 || key > 255)
                r.Fail(v->source(), "a press's \"key\" is a virtual-key code, 1 to 255");
        } else if (key == 0)
            r.Fail(t->source(), "[[press]] has no \"key\", and the settings file names no "
                                "hotkey to press");
        k.key = static_cast<uint8_t>(key);
        s.presses.push_back(k);
    }

    for (const toml::table* t : r.Tables(root, "edit")) {
        r.Keys(*t, {"at", "text", "state", "remove"}, "[[edit]]");
        SettingsEdit e;
        e.atMs = r.Time(r.Need(*t, "at", "[[edit]]"), "an edit's \"at\"");
        const toml::node* text = r.Find(*t, "text");
        const toml::node* state = r.Find(*t, "state");
        const toml::node* remove = r.Find(*t, "remove");
        if ((text != nullptr) + (state != nullptr) + (remove != nullptr) != 1)
            r.Fail(t->source(), "[[edit]] needs exactly one of \"text\", \"state\" or \"remove\"");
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
        s.edits.push_back(std::move(e));
    }
    std::stable_sort(s.edits.begin(), s.edits.end(),
                     [](const SettingsEdit& a, const SettingsEdit& b) { return a.atMs < b.atMs; });
    return s;
}

} // namespace sim
