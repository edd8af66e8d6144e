// Drawing primitives: surfaces, text, the two per-pixel blends and the width-2 line.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/surface.h"


// Left edge of a surface of width w placed with its middle at x (floor division, as the layout uses).
inline int mid_left(int w, int x) { return x - w / 2; }

Uint32 map_color(const SDL_Surface* surface, SDL_Color color);
SDL_Color read_pixel(SDL_Surface* surface, int x, int y);
void fill_surface(SDL_Surface* surface, SDL_Color color);
void fill_rect(SDL_Surface* surface, SDL_Rect rect, SDL_Color color);
void blit_at(SDL_Surface* surface, SDL_Surface* image, int x, int y);
// Copies a part of one surface to the same place on another, telling no damage grid: for
// putting back what a grid already holds.
void copy_part(SDL_Surface* from, SDL_Surface* to, SDL_Rect part);

// Anti-aliased text on a transparent background, in the game's font.
SurfacePtr render_text(const std::string& text, SDL_Color color);
// A solid surface in the given format (the window's, so blits need no conversion).
SurfacePtr make_solid(int w, int h, SDL_Color color, Uint32 format);
// A 32-bit surface of the given format, contents undefined.
SurfacePtr make_surface(int w, int h, Uint32 format);
// How many surfaces the three functions above have made so far: frames of play that show
// nothing new must make none, and a test holds them to it.
uint64_t surfaces_made();

// Per channel: min(pixel, color).
void min_blend(SDL_Surface* surface, SDL_Color color);
// Per channel: max(pixel - color, 0).
void subtract_blend(SDL_Surface* surface, SDL_Color color);

// Every function above and below that draws on a surface tells the damage grids watching it
// (platform/damage.h) where it drew.

// A straight line, clipped to the surface; width 2 doubles it across its main direction.
void draw_line(SDL_Surface* surface, int x0, int y0, int x1, int y1, SDL_Color color, int width);
