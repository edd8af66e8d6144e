// H: a card over the board listing every key and mouse action of play.
#pragma once
#include <SDL.h>

#include <vector>

#include "gfx/draw.h"

// The card's lines, rendered once when first shown.
struct HelpCardImages {
    std::vector<SurfacePtr> lines;
    bool with_pad = false;  // the lines rendered hold the pad's buttons
};

// Drawn through gfx/draw like Tab's facts, so the frame after it is closed puts the board back.
// With a pad, its buttons follow the keys: only a player who used one needs them.
void blit_help_card(SDL_Surface* surface, HelpCardImages& images, bool with_pad);
