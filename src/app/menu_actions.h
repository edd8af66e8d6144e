// The menu actions that start play: each sets the mode and runs the gameplay loop.
#pragma once
#include <SDL.h>

#include "app/outcome.h"

Outcome new_game(SDL_Surface* surface);
Outcome endless(SDL_Surface* surface);
