// H: a card over the board listing every key and mouse action of play.
#pragma once
#include <SDL.h>

#include <string>
#include <vector>

#include "gfx/draw.h"

// The card's text, one line each: its title, the goal, then "keys: what they do", the pad's
// buttons once a pad was used, and the version at its foot.
std::vector<std::string> help_card_lines(bool with_pad = false);

// The card's lines, rendered once when first shown.
struct HelpCardImages {
    std::vector<SurfacePtr> lines;
    // Set by the caller once a pad was used: its buttons follow the keys, only such a player
    // needs them.
    bool with_pad = false;
    bool lines_with_pad = false;  // what the rendered lines hold
};

// Drawn through gfx/draw like Tab's facts, so the frame after it is closed puts the board back.
void blit_help_card(SDL_Surface* surface, HelpCardImages& images);
