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

// A box's text as it was last rendered, kept by whoever draws the box in frame after frame.
struct BoxText {
    std::string text;
    SurfacePtr image;
};

// One HUD box with its mid-top at the anchor, rounded half to even. With `kept`, a text that
// was rendered there already is not rendered again.
void blit_info(SDL_Surface* surface, double pos_x, double pos_y, SDL_Color color, const std::string& text,
               BoxText* kept = nullptr);
void blit_next_wave(SDL_Surface* surface, BoxText* kept = nullptr);

// Rounds half to even, as the HUD anchors are rounded.
int round_half_even(double v);
