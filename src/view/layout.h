// Where everything of play is on the 1000 x 800 frame: every rectangle drawn and every
// rectangle a click lands in. Drawing, clicks, tools and tests all read it from here. Which tile
// a pixel is on, and where a tile is drawn, is the rules' own (rules/base.h), since enemies and
// shots are drawn as play goes.
#pragma once
#include <SDL.h>

#include <array>

#include "rules/base.h"

// A rectangle a click lands in, inclusive on all four sides.
struct ClickArea {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
    SDL_Point middle() const { return {(left + right) / 2, (top + bottom) / 2}; }
};

struct Layout {
    int line = 0;                  // the font's line height L
    SDL_Rect board{};              // the 20 x 20 tiles as drawn
    ClickArea board_clicks;        // a click here places or upgrades (the outer ring of tiles is out)
    SDL_Rect wave_button{};        // "Start next wave!"
    ClickArea wave_button_clicks;  // a pixel more than the drawn button on the right and below
    SDL_Rect tower_sqr{};          // the tower-type selector square
    ClickArea selector_clicks;     // a pixel more than the square on the right and below
    SDL_Point selector_anchor{};   // the square's mid-top, the label's mid-bottom
    SDL_Rect type_text_rect{};     // the "Tower type" label (empty until its size is known)
    std::array<SDL_Rect, 4> hud{}; // the boxes of wave, money, core and score
    SDL_Rect hud_band{};           // the HUD's line across the frame
    SDL_Point fast_mark{};         // the "2x" marker's mid-top
    SDL_Point keys_line{};         // the keys of play: the top-left of their line
    SDL_Rect panel{};              // the information panel, in the margin left of the board
};

// The layout for the font's line height; the label's rectangle stays empty.
Layout play_layout();
// The same with the label's rectangle for a label of that size, centred above the square.
Layout play_layout(int label_w, int label_h);
// Where a surface of size w x h goes with its middle-top at anchor.
SDL_Rect below(SDL_Point anchor, int w, int h);
// The middle of a tile on the frame: where a click on it lands.
SDL_Point tile_middle(Pos tile);
