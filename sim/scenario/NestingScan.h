// How deep a TOML text nests its tables and arrays, found before the TOML reader
// builds them: toml++ frees nested tables by recursion, and a file nested some
// hundred thousand levels deep overflows the stack (its own limit covers only inline
// arrays and tables, not dotted keys and headers).
#pragma once

#include <string_view>

namespace sim {

struct TextPlace {
    int line = 0, column = 0; // 1-based; line 0: nowhere
};

// Finds where the text first nests deeper than `limit` levels: each part of a dotted key
// or of a [table] header is one, each array and inline table one more. Strings and
// comments are skipped. A text that is not TOML may be counted roughly; the reader
// refuses it after.
TextPlace PastNestingLimit(std::string_view text, int limit);

} // namespace sim
