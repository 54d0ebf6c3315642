// A boost as the calls show it: the actor's skill reads and health re-read, then the
// eleven forces on that actor, then the warning. Closed, it is checked skill by skill
// against the boost rule.
#pragma once

#include "sim/account/Account.h"
#include "sim/account/Cast.h"
#include "sim/events/Event.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

namespace sim {

class BoostWatch {
  public:
    // Skill reads and health reads count within one pass.
    void NewPass();
    void OnSkillRead(uint32_t handle, int skill, float value);
    void OnHealthRead(uint32_t handle, float value);
    // Takes a ForceActorValue call. A force on another actor than the open boost's first
    // closes that boost, which is returned.
    std::optional<BoostRecord> OnForce(const Event& call, const Cast& cast);
    // Takes the warning after the forces: the open boost was warned of. Returns its
    // actor's name, or "" with none open.
    std::string OnWarning();
    // Closes the open boost and returns it judged against the rule, skill by skill and as
    // a whole (all eleven skills forced, each by the rule); none when none is open.
    std::optional<BoostRecord> Close();

  private:
    std::unordered_map<uint32_t, SkillValues> skillReads_;
    std::unordered_map<uint32_t, float> lastHealth_;
    bool open_ = false;
    BoostRecord boost_;
};

} // namespace sim
