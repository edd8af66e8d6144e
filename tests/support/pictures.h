// The one comparison of pictures the tests use: two surfaces show the same picture when they
// have the same size and the same colour at every pixel, whatever their unused bits hold.
#pragma once
#include <SDL.h>

#include <string>
#include <vector>

// "" for the same picture, else where they first differ ("x,y of WxH", or the two sizes).
std::string picture_difference(SDL_Surface* a, SDL_Surface* b);

// A surface's bytes, row padding and all: a frame kept to compare with one drawn the same way later.
std::vector<Uint8> pixels_of(SDL_Surface* s);
