// The examination of the roster: wounded actors get their combat skills raised.
#pragma once

#include "behaviour/ActorSweep.h"

#include <cstdint>

constexpr int CombatSkillCount = 11;
constexpr float SkillCap = 160.0f;

// Actor-value names in boost order, and the rows in the order they are read.
extern const char* const CombatSkillNames[CombatSkillCount];
extern const int32_t CombatSkillReadOrder[CombatSkillCount];

// Boosts every listed actor whose health lies in the band and differs from the
// fraction of the latest boost.
void ExamineRoster(const uint32_t (&roster)[RosterSize]);

void ReadCombatSkills(uint32_t actor);
// Adds 20 x (1 - CurHealthPct), rounded once to float, then caps at 160.
void RaiseSkill(float& value);
// Raises and forces the eleven skills, then warns the player.
void BoostCombatSkills(uint32_t actor);

// True when the fraction lies strictly between 0.05 and 0.35, compared in double;
// NaN fails.
bool InHealthBand(float fraction);
