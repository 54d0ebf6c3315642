// A plain hint for the slips a modder makes most when writing TOML by hand, said beside
// toml++'s own message: a string left open, a bracket left out, a bare word where text
// goes in quotes, a unit after a number, a backslash in a Windows path.
#pragma once

#include <string>
#include <string_view>

namespace sim {

// The hint for the text that toml++ refused at `line` and `column` (1-based, as its
// error gives them); "" when the slip is none of the common ones. One printable line.
std::string TomlHint(std::string_view text, int line, int column);

} // namespace sim
