// The credits screen, from the menu and at the end of a game.
#pragma once
#include <SDL.h>

void credits(SDL_Surface* surface);
