/*
 * Walks the roster and, for each actor in the health band, reads the skills into a shared array,
 * raises them there and forces them back on the actor. The fraction travels to RaiseSkill through
 * CurHealthPct, so it must be set before boosting. LastHealthPct suppresses a boost when the
 * fraction equals the latest one used, whichever actor that came from.
 */
#include "behaviour/SkillBoost.h"

#include "behaviour/CarriedState.h"

#include "native/NativeCall.h"

const char* const CombatSkillNames[CombatSkillCount] = {
    "onehanded", "block",       "marksman",    "lightarmor",  "heavyarmor", "twohanded",
    "illusion",  "destruction", "conjuration", "restoration", "alteration",
};

const int32_t CombatSkillReadOrder[CombatSkillCount] = {5, 9, 0, 2, 3, 6, 4, 7, 8, 1, 10};

namespace {

const char HealthName[] = "health";

float ReadHealth(uint32_t actor) {
    return GetActorValuePercentageByName(actor, HealthName);
}

} // namespace

bool InHealthBand(float fraction) {
    const double value = static_cast<double>(fraction);
    return value > 0.05 && value < 0.35;
}

void RaiseSkill(float& value) {
    // At a fraction of 0.25 the gain is 15, so 40 becomes 55 and 150 is capped at 160; a value
    // already above 160 comes down to it.
    const float raised = static_cast<float>((1.0 - static_cast<double>(CurHealthPct)) * 20.0 +
                                            static_cast<double>(value));
    value = raised > SkillCap ? SkillCap : raised;
}

void ReadCombatSkills(uint32_t actor) {
    for (const int32_t row : CombatSkillReadOrder)
        CombatSkillValues[row] = GetActorValueByName(actor, CombatSkillNames[row]);
}

void BoostCombatSkills(uint32_t actor) {
    for (int32_t row = 0; row < CombatSkillCount; ++row) {
        RaiseSkill(CombatSkillValues[row]);
        ForceActorValueByName(actor, CombatSkillNames[row], CombatSkillValues[row]);
    }
    PrintNote("Be Careful!");
}

void ExamineRoster(const uint32_t (&roster)[RosterSize]) {
    for (const uint32_t formId : roster) {
        if (formId == 0)
            continue;
        const uint32_t actor = CallNativeValue1("Game", "GetForm", 0, formId);
        CurHealthPct = ReadHealth(actor);
        if (!InHealthBand(CurHealthPct))
            continue;
        // The first actor in the band sets the baseline from its own health, so it is boosted only
        // if the next read differs.
        if (NeedHealthBaseline != 0) {
            LastHealthPct = ReadHealth(actor);
            NeedHealthBaseline = 0;
        }
        // The re-read is what the boost uses; it is not held to the band again.
        CurHealthPct = ReadHealth(actor);
        if (CurHealthPct == LastHealthPct)
            continue;
        ReadCombatSkills(actor);
        BoostCombatSkills(actor);
        LastHealthPct = CurHealthPct;
    }
}
