// The board, the towers, the HUD boxes, the wave button and the selector.
#pragma once
#include <SDL.h>

#include <string>

#include "view/assets.h"

struct Layout {
    SDL_Rect tower_sqr;       // the tower-type selector square
    SDL_Rect type_text_rect;  // its "Tower type" label
};
Layout compute_layout(const Assets& assets);

void blit_level(SDL_Surface* surface, const TileImages& tiles);
void blit_tower(SDL_Surface* surface, const SpriteTable& tower_imgs, const Tower& tower);
void blit_info(SDL_Surface* surface, double pos_x, double pos_y, SDL_Color color, const std::string& text);
void blit_next_wave(SDL_Surface* surface);
// A box of the HUD's kind with a rendered label centred in it.
void blit_box_image(SDL_Surface* surface, int box_w, int mid_x, int top, SDL_Color color, SDL_Surface* label);

// Rounds half to even, as the HUD anchors are rounded.
int round_half_even(double v);
