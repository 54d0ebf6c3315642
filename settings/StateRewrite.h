// The settings file's new content after a toggle, computed from its old bytes.
#pragma once

#include <cstdint>
#include <string>

// The bytes of a settings file with the "state" of section "main" set to `state`,
// found as the profile reader finds it (names without regard to case, blanks
// trimmed, the first "main" section and its first "state" entry). That entry's line
// becomes "state= N", keeping its indent, its line end and a comment after the
// value; with no entry, "state= N" goes right after the section's header line;
// with no section (or no file: empty bytes), "[main]" and the state line are added
// at the end. Every other byte stays, and added lines end as the file's lines do.
std::string RewriteState(const std::string& fileBytes, int32_t state);
