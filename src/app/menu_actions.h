// The menu actions that start play: "new" and "endless" set the mode, "continue" reads the
// save; each then runs the gameplay loop.
#pragma once
#include <SDL.h>

#include "app/outcome.h"

Outcome new_game(SDL_Surface* surface);
Outcome endless(SDL_Surface* surface);
// Plays the save; back to the menu as it was when the save cannot be played.
Outcome continue_game(SDL_Surface* surface);
