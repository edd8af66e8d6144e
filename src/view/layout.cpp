// Every rectangle of play, from the frame's size, the board's offsets and the font's line height.
#include "view/layout.h"

#include <cmath>

#include "gfx/draw.h"
#include "gfx/text.h"
#include "platform/damage.h"
#include "rules/config.h"

namespace {

constexpr int hud_top = 10;
constexpr int hud_box_w = 160;
constexpr int wave_button_w = 320;
constexpr int bottom_gap = 10;  // between the wave button and the frame's bottom edge

// A drawn rectangle and one more pixel to the right and below: the click tests of play are
// inclusive at both ends.
ClickArea with_far_edges(const SDL_Rect& r) { return {r.x, r.y, r.x + r.w, r.y + r.h}; }

}  // namespace

SDL_Rect below(SDL_Point anchor, int w, int h) { return {mid_left(w, anchor.x), anchor.y, w, h}; }

SDL_Point tile_middle(Pos tile) {
    return {static_cast<int>(tile_left(tile.x) + tile_size / 2), static_cast<int>(tile_top(tile.y) + tile_size / 2)};
}

Layout play_layout() {
    Layout l;
    l.line = line_height();
    l.board = {static_cast<int>(tile_left(0)), static_cast<int>(tile_top(0)), map_size * tile_size,
               map_size * tile_size};
    l.board_clicks = {offset_l + tile_size, offset_u + tile_size, offset_r - tile_size, offset_d - tile_size};
    const int bottom_line = height - l.line - bottom_gap;
    l.wave_button = below({width / 2, bottom_line}, wave_button_w, l.line);
    l.wave_button_clicks = with_far_edges(l.wave_button);
    l.selector_anchor = {(width + offset_r) / 2, height / 2 + l.line};
    l.tower_sqr = below(l.selector_anchor, tile_size, tile_size);
    l.selector_clicks = with_far_edges(l.tower_sqr);
    for (size_t i = 0; i < l.hud.size(); ++i) {
        // Anchors at 1/8, 3/8, 5/8 and 7/8 of the width, rounded half to even.
        const int mid_x = static_cast<int>(std::nearbyint((2.0 * static_cast<double>(i) + 1.0) * width / 8.0));
        l.hud[i] = below({mid_x, hud_top}, hud_box_w, l.line);
    }
    l.hud_band = {0, hud_top, width, l.line};
    l.fast_mark = {width / 8, bottom_line};
    // Right of the wave button, where nothing else is drawn.
    l.keys_line = {l.wave_button.x + l.wave_button.w + 20, bottom_line + 4};
    // Below the HUD, level with the board, down to a little above the "2x" marker; its right edge falls
    // on a cell of the frame's change tracking, so that enemies on the board's first column
    // never count as drawn over the panel.
    const int panel_w = l.board.x - l.board.x % DamageGrid::cell;
    l.panel = {0, l.board.y, panel_w, bottom_line - 8 - l.board.y};
    return l;
}

Layout play_layout(int label_w, int label_h) {
    Layout l = play_layout();
    l.type_text_rect = {mid_left(label_w, l.selector_anchor.x), l.selector_anchor.y - label_h, label_w, label_h};
    return l;
}
