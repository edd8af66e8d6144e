// What the coming wave holds, read from the queue itself: the panel promises only what spawns.
#pragma once
#include <cstdint>

#include "rules/tactics.h"
#include "rules/tower.h"

struct WavePreview {
    int64_t enemies = 0;  // queued: the whole next wave, or those still to come
    int64_t kinds = 0;    // different kinds among them
    bool tough = false;   // more than normal health: the tactic the wave is played under
    Tactic tactic = Tactic::many_of_one;  // the panel says its health words
    int64_t health_low = 0, health_high = 0;  // what an enemy entering now is given
    bool operator==(const WavePreview& o) const;
};

// The spawn queue as it stands, with the health an enemy is drawn at when it enters now.
WavePreview wave_preview();

// What a tower's next level gives: damage one to max_upgrade_bonus higher, reach one higher.
struct UpgradePreview {
    bool possible = false;  // false at the top level
    int64_t damage_low = 0, damage_high = 0;
    int64_t range = 0;
    bool reaches_more = false;  // the new range reaches tiles the old one did not
};

UpgradePreview upgrade_preview(const Tower& tower);
// Whether a tile at this squared distance is within reach of range: the same test as targeting.
inline bool in_reach(int64_t squared_distance, int64_t range) { return squared_distance > 0 && squared_distance <= range; }
