// Waves: the spawn queue, the composition of the next wave, the tactic, and the spawn gate.
#pragma once
#include <SDL.h>

#include <string>
#include <unordered_map>

#include "rules/config.h"

using EnemyImages = std::unordered_map<std::string, SDL_Surface*>;

void new_wave(const KindList& enemy_types);
// The spawn gate, and the drawing of every live enemy: the rules spawn while they draw.
void blit_enemies(SDL_Surface* surface, const EnemyImages& enemy_imgs, KindList& queue);
// A map replaced under a running wave (endless play entered again, "continue" into another
// level) can leave enemies where no arrow leads to the exit; they would stand for ever and the
// wave could never close. Takes them off the board, at no cost and for no reward.
void send_off_stranded_enemies();
