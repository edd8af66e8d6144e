// The rules half of a frame, in the one order play knows: the spawn gate, targeting and firing,
// the wave close, the level advance with its new map, one movement tick. It decides and reports;
// the view draws what the report shows.
#pragma once
#include <string>
#include <vector>

#include "rules/config.h"
#include "rules/placement.h"

// An enemy as the board showed it this frame: after the spawn gate, before the shots and the
// movement tick. The kind is copied because a wave close may free the enemy within the step.
struct SeenEnemy {
    std::string kind;
    Pos tile;
};

// What one step did. Its lists keep their room from frame to frame: a step allocates nothing
// once a wave as big has been played.
struct StepReport {
    std::vector<SeenEnemy> enemies;  // the living ones, in spawn order
    std::vector<Shot> shots;         // in placement order of the towers
    bool spawned = false;
    bool wave_closed = false;
    bool level_advanced = false;
};

// The campaign's tenth level is behind the player: no map comes after it.
bool campaign_finished();

// The living enemies of the running wave as they stand, in spawn order; none when no wave runs.
void see_enemies(std::vector<SeenEnemy>& seen);

// One frame of the rules. kinds are the enemy kinds the next wave is drawn from. False when the
// next level's map cannot be played (the reason is on stderr, and in *why when asked): play
// cannot go on.
bool rules_step(const KindList& kinds, StepReport& report, std::string* why = nullptr);
