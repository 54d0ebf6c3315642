// The report's look: its colours, its style sheet, and text made safe for HTML.
#pragma once

#include "sim/account/TextFormat.h"
#include "sim/events/Values.h"

#include <string>

namespace sim {

extern const char* const SkillColours[SkillCount];
constexpr const char* PlayerColour = "#2b8a3e";
constexpr const char* ListedColour = "#1c7ed6";
constexpr const char* BoostedColour = "#e8590c";
constexpr const char* OtherColour = "#adb5bd";
// A sample point that found the player, and the ring of one that found no one.
constexpr const char* SampleOnPlayerColour = "#868e96";

extern const char* const PageCss;

std::string EscapeHtml(const std::string& text);
// A name or a scenario's text made printable, cut and made safe for HTML.
std::string ShownText(const std::string& text, size_t keep = NameBytes);

} // namespace sim
