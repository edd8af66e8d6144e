// What a click or a key of play does on the board: the same commands either way.
#pragma once
#include <SDL.h>

#include "rules/placement.h"

// A click of play: builds or upgrades on the board, starts a wave, steps the selector. Says
// why a click on the board did nothing.
Refusal issue_command(int x, int y);
// The hotkeys of play, the same commands as the clicks: each kind's key of tower_kinds
// selects it, Space starts the next wave as the wave button does.
void issue_key(SDL_Keycode key);
