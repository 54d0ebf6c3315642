/*
 * Small helpers for spans of time, actors' names, skill names and the bits of a float; they keep
 * no state beyond the constant skill table.
 */
#include "sim/events/Values.h"

#include <cctype>
#include <cstring>
#include <utility>

namespace sim {

void AddInterval(std::vector<Interval>& intervals, double startMs, double endMs, double gapMs) {
    // The new end replaces the old one outright, so spans are to be added in order of time. With a
    // gap of 500, a span 1400-2000 after 0-1000 leaves one span 0-2000.
    if (!intervals.empty() && startMs - intervals.back().endMs <= gapMs)
        intervals.back().endMs = endMs;
    else
        intervals.push_back({startMs, endMs});
}

ActorName ActorName::Of(std::string name, uint32_t number) {
    return {std::make_shared<const std::string>(std::move(name)), number};
}

std::string ActorName::Whole() const {
    std::string whole = base ? *base : std::string();
    return number == 0 ? whole : whole + " " + std::to_string(number);
}

const char* const SkillNames[SkillCount] = {
    "onehanded", "block",       "marksman",    "lightarmor",  "heavyarmor", "twohanded",
    "illusion",  "destruction", "conjuration", "restoration", "alteration"};

int SkillIndex(const std::string& name) {
    const std::string lower = ToLower(name);
    for (int i = 0; i < SkillCount; ++i)
        if (lower == SkillNames[i])
            return i;
    return -1;
}

std::string ToLower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

float BitsToFloat(uint32_t bits) {
    float value;
    // Copies the bytes, since reading a float through a cast integer pointer would break the
    // aliasing rules.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

uint32_t FloatToBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

} // namespace sim
