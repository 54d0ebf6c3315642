/*
 * Gathers consecutive forces on one actor into a boost record and judges that record when it
 * closes. Skill and health reads are kept per handle, so the first force can take the actor's
 * health and each force the skill's value from before it. A force on another actor, or a direct
 * Close, ends the open record.
 */
#include "sim/account/BoostWatch.h"

#include "sim/account/PassRules.h"

#include <cmath>

namespace sim {

void BoostWatch::NewPass() {
    skillReads_.clear();
    lastHealth_.clear();
}

void BoostWatch::OnSkillRead(uint32_t handle, int skill, float value) {
    skillReads_[handle][static_cast<size_t>(skill)] = value;
}

void BoostWatch::OnHealthRead(uint32_t handle, float value) {
    lastHealth_[handle] = value;
}

std::optional<BoostRecord> BoostWatch::OnForce(const Event& call, const Cast& cast) {
    std::optional<BoostRecord> closed;
    const uint32_t handle = call.cells[0];
    if (open_ && boost_.handle != handle)
        closed = Close();
    if (!open_) {
        open_ = true;
        boost_ = BoostRecord();
        boost_.timeMs = call.timeMs;
        boost_.pass = call.pass;
        boost_.handle = handle;
        boost_.actor = cast.NameOf(handle);
        boost_.formId = cast.FormIdOf(handle);
        auto h = lastHealth_.find(handle);
        // Without a health read this pass the record holds NaN, which BoostedSkill passes on, so a
        // forced number then fails the rule.
        boost_.health = h == lastHealth_.end() ? NAN : h->second;
    }
    SkillChange s;
    s.name = ToLower(call.text);
    const int i = SkillIndex(call.text);
    auto reads = skillReads_.find(handle);
    s.before = i >= 0 && reads != skillReads_.end() ? reads->second[static_cast<size_t>(i)] : NAN;
    s.after = BitsToFloat(call.cells[2]);
    boost_.skills.push_back(s);
    return closed;
}

std::string BoostWatch::OnWarning() {
    if (!open_)
        return {};
    boost_.warned = true;
    return boost_.actor;
}

std::optional<BoostRecord> BoostWatch::Close() {
    if (!open_)
        return std::nullopt;
    open_ = false;
    for (SkillChange& s : boost_.skills) {
        s.expected = BoostedSkill(s.before, boost_.health);
        s.followsRule = FollowsRule(s);
        if (!s.followsRule)
            boost_.ruleHolds = false;
    }
    // Ten forces that each follow the rule still fail as a whole, because one skill was left out.
    if (boost_.skills.size() != SkillCount)
        boost_.ruleHolds = false;
    return boost_;
}

} // namespace sim
