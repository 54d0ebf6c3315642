// The values that the world, the scenario and the account all speak of: positions,
// values over time, the eleven skills, and a float's bits as a cell carries them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sim {

struct Vec3 {
    float x = 0, y = 0, z = 0;
};

struct Interval {
    double startMs = 0, endMs = 0;
};

// Adds the span to the list, joined to the last one when it begins no more than `gapMs`
// after that one ends.
void AddInterval(std::vector<Interval>& intervals, double startMs, double endMs, double gapMs);

struct TimedValue {
    double timeMs = 0;
    float value = 0;
};

struct Waypoint {
    double timeMs = 0;
    Vec3 position;
};

// An actor's name. The members of a crowd share one copy of their crowd's name and are
// told apart by a number after it ("Townsperson 17"), so that a crowd of a million keeps
// its name once.
struct ActorName {
    std::shared_ptr<const std::string> base;
    uint32_t number = 0; // 0: a named actor, whose name is the base alone

    static ActorName Of(std::string name, uint32_t number = 0);
    std::string Whole() const;
};

// The eleven skills that the plugin raises, in the order the account lists them.
constexpr int SkillCount = 11;
extern const char* const SkillNames[SkillCount];
using SkillValues = std::array<float, SkillCount>;
// The skill's place in SkillNames (any case), or -1.
int SkillIndex(const std::string& name);

std::string ToLower(std::string text);
float BitsToFloat(uint32_t bits);
uint32_t FloatToBits(float value);

} // namespace sim
