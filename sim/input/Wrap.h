// Lines of text that fit a terminal's 80 columns, its default: the printed account and
// every line on stderr. A line breaks between words, never between a number and the word
// after it, and never inside a path.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// The columns of a terminal by default, which every line the simulator prints fits.
constexpr size_t TerminalColumns = 80;

// Counts the text's columns: one a character (a UTF-8 sequence).
size_t Columns(std::string_view text);

// Breaks the line at spaces into lines of at most `width` columns, each ended by a line
// end; the lines after the first are indented by `indent` spaces. A number keeps to the
// word after it. No break falls inside one of `wholes` (paths) where it stands in the
// line: the word that holds one and is longer than a line stands alone on its line,
// whole. With `cutLong`, any other word longer than a line is cut at the line's end;
// without, it too stands alone, whole.
std::string Wrapped(std::string_view line, size_t indent, size_t width = TerminalColumns,
                    const std::vector<std::string_view>& wholes = {}, bool cutLong = false);

} // namespace sim
