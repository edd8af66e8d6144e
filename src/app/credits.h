// The credits screen, from the menu and at the end of a game.
#pragma once
#include <SDL.h>

#include "app/outcome.h"

// Back on a key; a quit when the player closes the window or the process is told to end.
Outcome credits(SDL_Surface* surface);
