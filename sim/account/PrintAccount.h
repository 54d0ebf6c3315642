// The account as the text a run prints.
#pragma once

#include "sim/account/Account.h"

#include <ostream>

namespace sim {

void PrintAccount(const Account& account, std::ostream& out);

} // namespace sim
