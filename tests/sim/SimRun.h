// Running zarvok-sim from a test, and reading what a run left behind.
#pragma once

#include "tests/support/Process.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

// Small worlds that several tests play: a wolf beside the player for five seconds, and
// a wolf's table to add to a scenario.
inline const char* const Good = R"(duration = 5
[[actor]]
name = "Wolf"
form_id = 0x99
position = [100, 200, 0]
)";
inline const char* const Wolf = "[[actor]]\nname = \"Wolf\"\nform_id = 0x99\nposition = [1, 2]\n";

// Runs zarvok-sim with these arguments, from this test's working directory.
ProcessResult RunSim(const std::vector<std::string>& args);
// Runs each at once, as RunProcessEach does; a run past `timeoutMs` is ended and
// marked timedOut.
std::vector<ProcessResult> RunSimEach(const std::vector<std::vector<std::string>>& runs,
                                      unsigned long timeoutMs = 0xFFFFFFFF);

// A bundled scenario's path, as a Windows path.
std::string Scenario(const std::string& name);

nlohmann::json ReadJson(const std::string& path);
std::vector<nlohmann::json> ReadJsonLines(const std::string& path);
bool Contains(const std::string& text, const std::string& part);
// The width of most terminals by default, which a printed account fits.
constexpr size_t TerminalColumns = 80;
// The lines of a printed account wider than `most` columns (a UTF-8 sequence is one); a
// line that holds one of `paths` alone, after its indent, may be longer, since a path
// stays whole.
std::vector<std::string> TooWide(const std::string& printed, size_t most,
                                 const std::vector<std::string>& paths);
// A message on stderr as the simulator tells it: lines of at most 80 columns, each after
// the first indented by two spaces, but for one that holds a path of `paths` (or a word
// with one in it) alone, which may be longer. Returns the message with its lines joined
// again at their breaks, or sets `problem` to what is wrong with it.
std::string OneMessage(const std::string& err, const std::vector<std::string>& paths,
                       std::string& problem);
// The files a run into `out` names in its account.
std::vector<std::string> OutputFiles(const std::string& out);
