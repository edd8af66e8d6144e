// The enemies and the shots' lines of one frame, drawn from what the rules' step reports.
#pragma once
#include <SDL.h>

#include <vector>

#include "rules/step.h"
#include "view/assets.h"

// Every enemy the board showed this frame, in spawn order, so that a later one covers an
// earlier one where they overlap.
void blit_enemies(SDL_Surface* surface, const EnemyImages& enemy_imgs, const std::vector<SeenEnemy>& seen);
// Each shot of the frame as a width-2 line between the centres of the two tiles.
void blit_shots(SDL_Surface* surface, const std::vector<Shot>& shots);
