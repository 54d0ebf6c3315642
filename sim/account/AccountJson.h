// The account as account.json, one JSON document for tests and tools.
#pragma once

#include "sim/account/Account.h"

#include <ostream>

namespace sim {

void WriteAccountJson(const Account& account, std::ostream& out);

} // namespace sim
