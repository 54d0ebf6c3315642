// Reading a whole input file, and why a path could not be opened or made, in the words a
// modder needs: what is in the way, and the system's own reason.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace sim {

// The error of a file past the limit: the system's ERROR_FILE_TOO_LARGE.
constexpr unsigned long FileTooLarge = 223;

// Reads the whole file into `bytes`. Returns 0, or the system's error code; a file past
// `limit` bytes gives FileTooLarge.
unsigned long ReadWholeFile(const std::string& path, size_t limit, std::string& bytes);

// Reads the file a line at a time, each handed to `each` without its line end, with
// `whole` false for a last line that has none (a file cut short). Stops where `each`
// returns false. Returns 0, or the system's error code.
unsigned long ReadLines(const std::string& path,
                        const std::function<bool(std::string_view line, bool whole)>& each);

// Why the path could not be opened or made, given the system's error: the system's own
// words and code ("File not found. (error 2)"), after what is in the way where a folder
// of the path is a file or is not there, named as the path gives it. For a refusal to
// follow "cannot open the scenario file: ".
std::string PathReason(const std::string& path, unsigned long error);

} // namespace sim
