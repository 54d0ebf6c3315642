// The account as the text a run prints, and as account.json.
#pragma once

#include "sim/account/Account.h"

#include <ostream>

namespace sim {

void PrintAccount(const Account& account, std::ostream& out);
void WriteAccountJson(const Account& account, std::ostream& out);

} // namespace sim
