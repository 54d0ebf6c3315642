// What the default scenario's tests read of its trace, in one pass over its lines, and
// the boost rule written out as the tests check it.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

// The boost rule, written out here: (1 - health) * 20 + skill in double, stored as a
// float, then capped at 160.
float Boosted(float skill, float health);

// Everything the tests need from the trace, gathered in one pass over it.
struct PassCount {
    std::map<std::string, int> fn;
    int calls = 0, notPlayer = 0, noOne = 0, toggles = 0;
    std::set<uint32_t> found;
};

struct TraceFacts {
    std::vector<std::string> shown;
    std::vector<double> shownAt;
    int notificationsWithoutDebugFirst = 0;
    int forces = 0, forcesAgainstRule = 0, forcesWithoutRead = 0;
    std::vector<float> boostHealths;
    std::set<std::string> forcedActors;
    std::map<std::string, float> firstBefore;
    std::map<uint64_t, PassCount> passes;
    std::map<uint64_t, double> passStart;                   // every pass's first event
    std::map<uint32_t, std::pair<double, double>> listedAt; // form id: first and last listing
    int stringsLiveAtAWait = 0, stringsFreedTwice = 0;
    size_t lines = 0, unreadLines = 0;
};

// Reads the trace at `path`.
TraceFacts Gather(const std::string& path);
