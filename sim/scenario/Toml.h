// toml++, as the simulator and its tests include it.
#pragma once

// toml++ 3.3's own asserts fire on malformed input that its parser goes on to report as
// an error (a value left out, as in "a = [ }", or a control character in a key): a
// debug build would abort on a modder's typo instead of naming it. So every build
// parses as the release build does.
#define TOML_ASSERT(expr) static_assert(true)
#include <toml++/toml.h>
