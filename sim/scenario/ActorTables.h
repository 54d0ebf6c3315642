// [player] and [[actor]]: who stands where, walks which path, and how hurt they are.
#pragma once

#include "sim/scenario/Scenario.h"
#include "sim/scenario/TomlReader.h"

#include <cstdint>
#include <set>

namespace sim {

// The form ids taken so far: no two actors may share one.
class FormIds {
  public:
    explicit FormIds(const Reader& reader) : reader_(reader) {}
    void Claim(const toml::node& node, uint32_t first, uint32_t count);
    void Take(uint32_t id) { taken_.insert(id); }
    size_t Taken() const { return taken_.size(); }

  private:
    const Reader& reader_;
    std::set<uint32_t> taken_;
};

void ReadPlayer(const Reader& r, const toml::table& root, ScenarioActor& player);
ScenarioActor ReadActor(const Reader& r, const toml::table& t, FormIds& ids);

} // namespace sim
