// What the climb of each tower kind costs and gives, written out by hand from the rules rather
// than computed from the game's own table, so that a changed price or bonus there fails a test.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

struct UpgradeLadder {
    const char* kind;
    std::vector<int64_t> prices;  // of the upgrades to level 2, 3, ... in order
    int64_t top_range;            // at the highest level
    int64_t top_damage_least;     // at the highest level, with a bonus of 1 at every upgrade
    int64_t top_damage_most;      // with a bonus of 5 at every upgrade
};

inline const std::vector<UpgradeLadder>& upgrade_ladders() {
    static const std::vector<UpgradeLadder> ladders = {
        {"white", {20, 60}, 4, 3, 11},
        {"red", {20}, 3, 3, 7},
        {"blue", {25, 75, 150, 250}, 5, 5, 21},
        {"green", {10}, 2, 2, 6},
    };
    return ladders;
}

inline const UpgradeLadder& upgrade_ladder(const std::string& kind) {
    for (const UpgradeLadder& ladder : upgrade_ladders()) {
        if (kind == ladder.kind) return ladder;
    }
    throw std::invalid_argument("no upgrade ladder for \"" + kind + "\"");
}
