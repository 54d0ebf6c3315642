// The world's actors as the events told them: who each is (ActorEnters), where it
// stands (ActorMoves) and how hurt it is (HealthChanges). The account asks this, not
// the world, what the game would answer.
#pragma once

#include "sim/events/Event.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace sim {

class Cast {
  public:
    struct Member {
        std::shared_ptr<const ActorFacts> facts; // as it entered
        Vec3 position;
        float health = 1;
    };

    // Takes ActorEnters, ActorMoves and HealthChanges; other events pass by.
    void OnEvent(const Event& event);

    const Member* ByHandle(uint32_t handle) const;
    const Member* ByFormId(uint32_t formId) const;
    // Returns what Game.GetForm answers for the form id: the actor, or 0.
    uint32_t HandleOf(uint32_t formId) const;
    // Returns what Form.GetFormID answers for the actor: its form id, or 0.
    uint32_t FormIdOf(uint32_t handle) const;
    // Returns the actor's name; 0 is "nobody".
    std::string NameOf(uint32_t handle) const;
    // The members stand in the order they entered, the player first.
    const std::vector<Member>& Members() const { return members_; }

  private:
    std::vector<Member> members_;
    std::unordered_map<uint32_t, size_t> byHandle_, byFormId_;
};

} // namespace sim
