// The credits screen, from the menu and at the end of a game.
#pragma once
#include <SDL.h>

#include <string>

#include "app/outcome.h"

// Back on a key; a quit when the player closes the window or the process is told to end.
Outcome credits(SDL_Surface* surface);
// What the credits say of the game's state above the score: the core fell (where), the campaign
// won, or a game going on; "" before any game.
std::string game_state_words();
