// A verdict in words, as the printed account and the report give it: the count with
// what became of the listings, and what the verdict rests on.
#pragma once

#include "sim/account/Account.h"

#include <string>

namespace sim {

// What the latest case of the verdict rests on: "(1.000)", "(Tomb Warden's 0.200 at
// 27.300 s)", "(by Townsperson)"; "" when nothing more is to say. `actor` is the actor
// the case is about, so that its own fraction reads "its own".
std::string VerdictDetail(Verdict verdict, const VerdictCase& c, uint32_t actor);
// The fractions outside the band, "(1.000)" or "(0.500 to 1.000)".
std::string OutsideDetail(const ActorVerdicts& a);
// When the sweep first and last listed the actor: "from 1.517 s to 5.517 s", or
// "at 1.517 s" for one listing.
std::string ListedSpan(const ActorVerdicts& a);
// "27 outside the band (1.000)", with the detail of the actor's latest case.
std::string VerdictItem(const ActorVerdicts& a, Verdict verdict);

} // namespace sim
