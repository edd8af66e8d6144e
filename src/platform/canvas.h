// The page's canvas in the browser build: the window's pixels go to it directly, rectangle by
// rectangle, instead of through SDL's browser backend, which converts and copies the whole
// window at every present whatever changed.
#pragma once
#include <SDL.h>

// Puts these rectangles of the window's surface on the canvas (of the same size); count 0 sends
// nothing at all.
void send_to_canvas(SDL_Surface* shown, const SDL_Rect* rects, int count);
