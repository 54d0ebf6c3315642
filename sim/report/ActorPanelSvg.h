// One actor's panel of the timeline: its health fraction against the band, when the
// sweep listed it, its eleven skills with each boost, and what became of its listings.
#pragma once

#include "sim/account/Account.h"
#include "sim/report/TimelineLayout.h"

#include <cstddef>
#include <ostream>

namespace sim {

// Draws the panel of the account's `index`-th timeline actor.
void WriteActorPanel(const Layout& layout, const Account& account, size_t index, std::ostream& out);

} // namespace sim
