// The menu actions that start play: each sets the mode and runs the gameplay loop.
#pragma once
#include <SDL.h>

void new_game(SDL_Surface* surface);
void endless(SDL_Surface* surface);
