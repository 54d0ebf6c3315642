// report.html: one self-contained page (inline SVG and CSS, no scripts, nothing from
// the network) drawn from the account alone.
#pragma once

#include "sim/account/Account.h"

#include <ostream>

namespace sim {

void WriteReportHtml(const Account& account, std::ostream& out);

} // namespace sim
