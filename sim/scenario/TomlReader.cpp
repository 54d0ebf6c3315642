/*
 * Turns toml++ nodes into the plain values a scenario is built from, and stops at the first wrong
 * one with an exception that carries the file name, line and column. The getters build on each
 * other: Number takes an integer or a float, Float narrows it, and Position, Skills and Time go
 * through Float, so its range rule holds for them too. A Reader holds just the file name, so its
 * calls depend on no order among themselves. The tables, arrays and nodes it hands out still
 * belong to the parsed document, which must outlive them.
 */
#include "sim/scenario/TomlReader.h"

#include "sim/input/Echo.h"
#include "sim/input/Limits.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <sstream>

namespace sim {

namespace {

// Lists the names a mistake may choose from: "a, b, c".
template <typename Names> std::string NameList(const Names& names) {
    std::string list;
    for (const char* name : names)
        list += (list.empty() ? "" : ", ") + std::string(name);
    return list;
}

} // namespace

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

std::string Quoted(std::string_view text) {
    return "\"" + Echo(text) + "\"";
}

// Leaves by throwing, so a getter may end in this call without a return value, and code after a
// failed check can rely on the check.
void Reader::Fail(const toml::source_region& at, const std::string& message) const {
    throw ScenarioError(file_, static_cast<int>(at.begin.line), static_cast<int>(at.begin.column),
                        message);
}

// The table is walked in toml++'s sorted key order, so of two unknown keys the first by name is
// reported, not the first in the file. The error points at the key, not at its value.
void Reader::Keys(const toml::table& table, std::initializer_list<const char*> known,
                  const std::string& where) const {
    for (auto&& [key, node] : table) {
        (void)node;
        if (std::none_of(known.begin(), known.end(),
                         [name = key.str()](const char* k) { return name == k; }))
            Fail(key.source(), "unknown key " + Quoted(key.str()) + " in " + where +
                                   " (known keys: " + NameList(known) + ")");
    }
}

const toml::node* Reader::Find(const toml::table& table, const char* key) const {
    return table.get(key);
}

// A missing key has no place of its own, so the error points at the table that lacks it.
const toml::node& Reader::Need(const toml::table& table, const char* key,
                               const std::string& where) const {
    const toml::node* node = table.get(key);
    if (node == nullptr)
        Fail(table.source(), where + " has no " + Quoted(key) + ", which it needs");
    return *node;
}

// An integer is taken where a number is wanted, so 60 and 60.0 read alike; past 2^53 the
// conversion to double may round it.
double Reader::Number(const toml::node& node, const std::string& what) const {
    if (auto i = node.as_integer())
        return static_cast<double>(i->get());
    if (auto f = node.as_floating_point())
        return f->get();
    Fail(node.source(), what + " must be a number, not " + TypeName(node));
}

// Floats near the top of the range lie 2^104 apart, so a double less than half a step, 2^103,
// above the largest still rounds down to it. At exactly half a step it would round to infinity,
// hence the strict comparison, which infinity fails as well.
float Reader::Float(const toml::node& node, const std::string& what) const {
    const double value = Number(node, what);
    if (std::isnan(value))
        Fail(node.source(), what + " must be a number, not nan");
    // What rounds to the largest float is still one.
    if (!(std::fabs(value) < limits::Float.value + std::ldexp(1.0, 103)))
        Fail(node.source(), what + " " + Format(value) + " is past the limit of a 32-bit float, " +
                                Describe(limits::Float) + " in magnitude");
    return static_cast<float>(value);
}

float Reader::Fraction(const toml::node& node, const std::string& what, bool unchecked) const {
    const double value = Number(node, what);
    // Float refuses nan and inf, so these two are cast directly; a finite number still has to fit
    // a 32-bit float.
    if (unchecked)
        return std::isnan(value) || std::isinf(value) ? static_cast<float>(value)
                                                      : Float(node, what);
    // The test is negated so that nan, for which both comparisons are false, is refused too. 0 and
    // 1 themselves pass; 20 does not.
    if (!(value >= 0 && value <= 1))
        Fail(node.source(), what + " " + Format(value) +
                                " is not a fraction from 0 to 1: health is a fraction, 0.2 for "
                                "20% (health_unchecked = true takes it as it is)");
    return static_cast<float>(value);
}

bool Reader::HealthUnchecked(const toml::table& table, const std::string& where) const {
    const toml::node* flag = Find(table, "health_unchecked");
    return flag != nullptr && Bool(*flag, where + " \"health_unchecked\"");
}

double Reader::Time(const toml::node& node, const std::string& what) const {
    const double seconds = Number(node, what);
    if (std::isnan(seconds))
        Fail(node.source(), what + " must be a time in seconds, not nan");
    if (seconds < 0)
        Fail(node.source(), "negative time " + Format(seconds) + " s for " + what +
                                " (times count in seconds from the start of the run)");
    // Called for its check alone: infinity passes the two tests above and is refused here. The
    // result is dropped so that the time keeps its double precision: 1.5 becomes 1500.
    Float(node, what);
    return seconds * 1000.0;
}

// A floating-point node is refused even when it is whole: 5.0 is not taken for 5.
int64_t Reader::Integer(const toml::node& node, const std::string& what) const {
    if (auto i = node.as_integer())
        return i->get();
    Fail(node.source(), what + " must be an integer, not " + TypeName(node));
}

std::string Reader::String(const toml::node& node, const std::string& what) const {
    if (auto s = node.as_string())
        return s->get();
    Fail(node.source(), what + " must be a string, not " + TypeName(node));
}

std::string Reader::Name(const toml::node& node, const std::string& what) const {
    std::string name = String(node, what);
    // The size counts UTF-8 bytes, not characters, so an accented letter may use up two. An empty
    // name passes.
    if (name.size() > limits::Name.value)
        Fail(node.source(), what + " of " + LimitNumber(double(name.size())) +
                                " bytes is past the limit, " + Describe(limits::Name));
    return name;
}

bool Reader::Bool(const toml::node& node, const std::string& what) const {
    if (auto b = node.as_boolean())
        return b->get();
    Fail(node.source(), what + " must be true or false, not " + TypeName(node));
}

const toml::table& Reader::Table(const toml::node& node, const std::string& what) const {
    if (auto t = node.as_table())
        return *t;
    Fail(node.source(), what + " must be a table, not " + TypeName(node));
}

const toml::array& Reader::Array(const toml::node& node, const std::string& what) const {
    if (auto a = node.as_array())
        return *a;
    Fail(node.source(), what + " must be an array, not " + TypeName(node));
}

std::vector<const toml::table*> Reader::Tables(const toml::table& root, const char* key) const {
    std::vector<const toml::table*> tables;
    const toml::node* node = root.get(key);
    // A key left out means no entries, not a mistake.
    if (node == nullptr)
        return tables;
    const std::string what = "[[" + std::string(key) + "]]";
    // A table written once with single brackets is a table, not an array, and is refused here; the
    // message shows the double brackets it needs.
    const toml::array& array = Array(*node, Quoted(key) + " (written " + what + ")");
    for (const toml::node& entry : array)
        tables.push_back(&Table(entry, "each " + what + " entry"));
    return tables;
}

Vec3 Reader::Position(const toml::node& node, const std::string& what) const {
    const toml::array& a = Array(node, what);
    // Checked before the elements are indexed below. With two numbers, z keeps the value a fresh
    // Vec3 has.
    if (a.size() != 2 && a.size() != 3)
        Fail(node.source(),
             what + " must be [x, y] or [x, y, z], not " + std::to_string(a.size()) + " numbers");
    Vec3 p;
    p.x = Float(a[0], what + " x");
    p.y = Float(a[1], what + " y");
    if (a.size() == 3)
        p.z = Float(a[2], what + " z");
    return p;
}

uint32_t Reader::FormId(const toml::node& node, const std::string& what) const {
    const int64_t id = Integer(node, what);
    // The range is checked on all 64 bits, before the cast: 0x100000000 would otherwise turn into
    // 0.
    if (id <= 0 || id > 0xFFFFFFFFll)
        Fail(node.source(), what + " must lie in 1 to 0xFFFFFFFF (0 names no actor)");
    return static_cast<uint32_t>(id);
}

std::vector<std::pair<std::string, float>> Reader::Skills(const toml::node& node,
                                                          const std::string& where) const {
    const toml::table& table = Table(node, where + " \"skills\"");
    std::vector<std::pair<std::string, float>> skills;
    // The pairs come out in the table's sorted key order. Names must match exactly, case included,
    // and TOML itself forbids a key twice, so no skill repeats.
    for (auto&& [key, value] : table) {
        if (std::none_of(std::begin(SkillNames), std::end(SkillNames),
                         [name = key.str()](const char* k) { return name == k; }))
            Fail(key.source(), "unknown skill " + Quoted(key.str()) + " in " + where +
                                   " (skills: " + NameList(SkillNames) + ")");
        skills.emplace_back(std::string(key.str()), Float(value, "skill " + Quoted(key.str())));
    }
    return skills;
}

// For messages only: a stream shows six significant digits by default, so 1234567 reads
// 1.23457e+06.
std::string Reader::Format(double value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

} // namespace sim
