// Numbers as the account and the report show them.
#pragma once

#include "sim/input/Thousands.h"
#include "sim/input/Wrap.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace sim {

// Shows a skill or a fraction in at most six significant digits: 50.6, 160, 0.22.
std::string ShortNumber(float v);
// Shows the number with a fixed number of decimals (one unless asked); a number that is
// not finite shows as 0, which keeps a drawing's coordinates valid.
std::string Fixed(double v, int decimals = 1);
// Shows milliseconds as seconds: "24.017 s".
std::string Seconds(double ms);

// Names and descriptions are cut to about this many bytes in the printed account and
// the report, as refusals cut echoed text (sim/input/Echo.h).
constexpr size_t NameBytes = 40, DescriptionBytes = 300;

// Makes a scenario's text printable (its controls escaped), cut to about `keep` bytes
// with the number of bytes left out, never inside a character.
std::string CutText(std::string_view text, size_t keep = NameBytes);
// Makes a scenario's text printable, whole.
std::string PrintableText(std::string_view text);

// The printed account's width, in columns: a terminal's default, so that no line of it
// wraps there.
constexpr size_t AccountColumns = TerminalColumns;
// Cuts the text to `columns` characters, the last of them "…", when it is longer.
std::string Shortened(std::string_view text, size_t columns);
// Ends the line with `whole`, a path or a formula that is never broken: on the same
// line where both fit, else alone on the next, indented by `indent` spaces.
std::string WithWhole(std::string_view line, std::string_view whole, size_t indent);

} // namespace sim
