// Whether the plugin kept its rules: the one place that says what the account counts as
// a rule broken. The printed account, account.json and the report name each rule
// broken, and the run's exit code follows from them.
#pragma once

#include "sim/account/Account.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

struct BrokenRule {
    const char* key; // account.json's name for the rule
    uint64_t count = 0, of = 0;
    std::string text; // "377 of 988 passes differ from the budget or the rules"
};

// The rules the run broke, in a fixed order; none when it kept them all. What a replay
// cannot judge (Account::notJudged) is not counted.
std::vector<BrokenRule> BrokenRules(const Account& a);

// The exit code that the account gives the run (sim/input/ExitCodes.h): interrupted, the
// engine misused, a replayed trace that ended first, a rule broken, or done; the first
// of them by the codes' order. A failure to write the run's outputs comes before it.
int JudgedExitCode(const Account& a);

} // namespace sim
