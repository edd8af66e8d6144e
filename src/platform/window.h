// The one window of the game.
#pragma once
#include <SDL.h>

// Brings up SDL's video, SDL_ttf and the fixed-size window with its caption.
// False, with one line on stderr naming what failed.
bool open_game_window();
SDL_Window* game_window();
// Adopts a window made elsewhere (tests make their own under the dummy driver).
void set_game_window(SDL_Window* window);
// Flips the whole window; does nothing when the surface is not a window's.
void show_frame(SDL_Surface* surface);
void close_game_window();
