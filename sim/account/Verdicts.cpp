/*
 * Holds the one table of texts for the verdicts, read through WordsOf.
 */
#include "sim/account/Verdicts.h"

namespace sim {

// Rows are picked by the enum's number, so OutsideBand, 2, must stay the third. A row left out
// would still compile and leave null texts at the end.
const VerdictWords VerdictTable[VerdictCount] = {
    {"boosted", "boosted", "boosted"},
    {"boosted_reread_outside_band", "boosted, though its re-read had left the band",
     "boosted, re-read out"},
    {"outside_band", "outside the band", "outside the band"},
    {"not_a_number", "health not a number", "health not a number"},
    {"baseline", "took the first baseline, its re-read equal", "took the baseline"},
    {"same_as_baseline", "same fraction as the baseline", "same as baseline"},
    {"same_as_last_boost", "same fraction as the last boost", "same as last boost"},
    {"overwritten", "overwritten in the roster before the examination", "overwritten"},
};

} // namespace sim
