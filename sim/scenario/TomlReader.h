// Reading the nodes of one scenario file: each getter checks the node's type and
// range, and every mistake throws a ScenarioError at the node's line and column.
#pragma once

#include "sim/scenario/Scenario.h"
#include "sim/scenario/Toml.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sim {

// Puts the text in quotes as a message echoes it: escaped and shortened.
std::string Quoted(std::string_view text);
// Names the node's type for a mistake's message: "a string", "an integer" ...
std::string TypeName(const toml::node& node);

class Reader {
  public:
    explicit Reader(std::string file) : file_(std::move(file)) {}

    [[noreturn]] void Fail(const toml::source_region& at, const std::string& message) const;

    // Every key of the table must be one of `known`.
    void Keys(const toml::table& table, std::initializer_list<const char*> known,
              const std::string& where) const;
    const toml::node* Find(const toml::table& table, const char* key) const;
    const toml::node& Need(const toml::table& table, const char* key,
                           const std::string& where) const;

    double Number(const toml::node& node, const std::string& what) const;
    // Reads a number that the game keeps as a 32-bit float, which must be finite there too.
    float Float(const toml::node& node, const std::string& what) const;
    // Reads a health fraction, 0 to 1: a number outside it (nan and inf too) is refused
    // with a hint, since a modder may think in percent. `unchecked` (the table's
    // health_unchecked = true) takes any float as it is, nan and inf too, for a world
    // that feeds the plugin odd values on purpose.
    float Fraction(const toml::node& node, const std::string& what, bool unchecked) const;
    // Reads the table's health_unchecked key (false when it has none).
    bool HealthUnchecked(const toml::table& table, const std::string& where) const;
    // Reads a time in seconds from the start of the run (finite as a 32-bit float) and
    // returns it in milliseconds.
    double Time(const toml::node& node, const std::string& what) const;
    int64_t Integer(const toml::node& node, const std::string& what) const;
    std::string String(const toml::node& node, const std::string& what) const;
    // Reads a name or a description, which every account, report and trace line that
    // names it repeats: a string within the limit of one.
    std::string Name(const toml::node& node, const std::string& what) const;
    bool Bool(const toml::node& node, const std::string& what) const;
    const toml::table& Table(const toml::node& node, const std::string& what) const;
    const toml::array& Array(const toml::node& node, const std::string& what) const;
    // Returns the [[name]] entries, which form an array of tables.
    std::vector<const toml::table*> Tables(const toml::table& root, const char* key) const;

    Vec3 Position(const toml::node& node, const std::string& what) const;
    uint32_t FormId(const toml::node& node, const std::string& what) const;
    std::vector<std::pair<std::string, float>> Skills(const toml::node& node,
                                                      const std::string& where) const;

    static std::string Format(double value);

  private:
    std::string file_;
};

} // namespace sim
