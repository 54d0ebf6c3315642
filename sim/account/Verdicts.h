// What became of one listing of an actor: the examination's verdict on it, or its loss
// in the roster before the examination came. Each verdict's key in account.json and its
// words in the printed account and the report are written once, in VerdictTable.
#pragma once

#include <cstdint>

namespace sim {

enum class Verdict : uint8_t {
    Boosted,                  // the first read in the band, the re-read unlike the last fraction
    BoostedRereadOutsideBand, // the same, though the re-read had left the band
    OutsideBand,              // the first read outside the band
    NotANumber,               // the first read not a number, which fails the band
    Baseline,                 // the first actor ever in the band: its re-read equalled its baseline
    SameAsBaseline,           // the re-read equalled the baseline, and no boost came since
    SameAsLastBoost,          // the re-read equalled the fraction of the last boost
    Overwritten,              // the sweep wrote another actor into its roster cell
};
constexpr int VerdictCount = 8;

struct VerdictWords {
    const char* key;   // in account.json
    const char* words; // in the printed account and the report's tables
    const char* brief; // in the report's narrow places: at most 20 characters
};

// In the order of the enum.
extern const VerdictWords VerdictTable[VerdictCount];

inline const VerdictWords& WordsOf(Verdict v) {
    return VerdictTable[static_cast<int>(v)];
}

} // namespace sim
