// The rules half of a frame, in the one order play knows: the spawn gate and the enemies drawn,
// targeting and firing, the wave close, the level advance with its new map, one movement tick.
#pragma once
#include <SDL.h>

#include "rules/config.h"
#include "rules/waves.h"

// The campaign's tenth level is behind the player: no map comes after it.
bool campaign_finished();

// One frame of the rules, drawing enemies and shots on surface; nullptr runs the rules alone
// (headless play). kinds are the enemy kinds the next wave is drawn from. False when the next
// level's map cannot be played (the reason is on stderr): play cannot go on.
bool rules_step(SDL_Surface* surface, const EnemyImages& enemy_imgs, const KindList& kinds);
