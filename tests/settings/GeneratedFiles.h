// Settings files as players might write them, generated from a seed.
#pragma once

#include <random>
#include <string>

// A settings file as players might write one, with the traps of the format: the
// same names in other cases and sections, keys that only look like "state",
// comments holding "state=1", broken headers, odd blanks, long lines and files. Its
// text holds 0xE9 (é in code page 1252), a lead byte in the double-byte code pages,
// before line ends, brackets and '=' alike.
std::string GenerateSettingsFile(std::mt19937& random);
