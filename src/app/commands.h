// What a click or a key of play does on the board: the same commands either way.
#pragma once
#include <SDL.h>

void issue_command(int x, int y);
// The hotkeys of play, the same commands as the clicks: 1 to 4 select the kinds of
// tower_types in order, Space starts the next wave as the wave button does.
void issue_key(SDL_Keycode key);
