// The board, the towers, the HUD boxes, the wave button and the selector.
#pragma once
#include <SDL.h>

#include <string>

#include "view/assets.h"
#include "view/layout.h"

// The layout of play with the selector's label as the assets rendered it.
Layout compute_layout(const Assets& assets);

void blit_level(SDL_Surface* surface, const TileImages& tiles);
void blit_tower(SDL_Surface* surface, const SpriteTable& tower_imgs, const Tower& tower);
// A light ring a pixel clear of the selector square: the blue square alone hardly stands out
// from the black.
void blit_selector_outline(SDL_Surface* surface, const SDL_Rect& square);
void blit_info(SDL_Surface* surface, double pos_x, double pos_y, SDL_Color color, const std::string& text);
void blit_next_wave(SDL_Surface* surface);
// A box of the HUD's kind with a rendered label centred in it.
void blit_box_image(SDL_Surface* surface, SDL_Rect box, SDL_Color color, SDL_Surface* label);
// A box's text in black: in the game's font when it fits the box's width, else just small
// enough to fit ("Score: 25370" must not read as "core: 2537").
SurfacePtr render_box_text(const std::string& text, int box_w);

// Rounds half to even, as the HUD anchors are rounded.
int round_half_even(double v);
