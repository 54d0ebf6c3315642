/*
 * Keeps one entry per actor entrance, with its latest position and health, and answers lookups by
 * handle or form id. OnEvent fills the list and both indexes, and the lookups go through those
 * indexes, so they see the world as of the last event taken.
 */
#include "sim/account/Cast.h"

namespace sim {

void Cast::OnEvent(const Event& event) {
    if (event.kind == EventKind::ActorEnters && event.actor) {
        const ActorFacts& facts = *event.actor;
        // The size before the push is the new member's index. Indexes survive the vector's growth,
        // whereas a Member pointer handed out earlier may dangle after another actor enters.
        byHandle_[facts.handle] = members_.size();
        byFormId_[facts.formId] = members_.size();
        members_.push_back({event.actor, facts.position, facts.health});
    } else if (event.kind == EventKind::ActorMoves) {
        auto it = byHandle_.find(event.handle);
        if (it != byHandle_.end())
            members_[it->second].position = event.position;
    } else if (event.kind == EventKind::HealthChanges) {
        auto it = byHandle_.find(event.handle);
        if (it != byHandle_.end())
            members_[it->second].health = event.health;
    }
}

const Cast::Member* Cast::ByHandle(uint32_t handle) const {
    auto it = byHandle_.find(handle);
    return it == byHandle_.end() ? nullptr : &members_[it->second];
}

const Cast::Member* Cast::ByFormId(uint32_t formId) const {
    auto it = byFormId_.find(formId);
    return it == byFormId_.end() ? nullptr : &members_[it->second];
}

uint32_t Cast::HandleOf(uint32_t formId) const {
    // Form id 0 stands for an empty roster cell and gives handle 0 without a lookup.
    if (formId == 0)
        return 0;
    const Member* m = ByFormId(formId);
    return m ? m->facts->handle : 0;
}

uint32_t Cast::FormIdOf(uint32_t handle) const {
    const Member* m = ByHandle(handle);
    return m ? m->facts->formId : 0;
}

std::string Cast::NameOf(uint32_t handle) const {
    const Member* m = ByHandle(handle);
    return m             ? m->facts->name.Whole()
           : handle == 0 ? "nobody"
                         : "unknown actor " + std::to_string(handle);
}

} // namespace sim
