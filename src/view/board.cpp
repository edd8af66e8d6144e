// The board, the towers, the HUD boxes, the wave button and the selector; routing of clicks.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "gfx/colors.h"
#include "rules/config.h"
#include "view/board.h"
#include "gfx/text.h"
#include "rules/sound.h"

size_t tower_kind_index(const std::string& kind) {
    for (size_t i = 0; i < tower_types.size(); ++i) {
        if (kind == tower_types[i]) return i;
    }
    return tower_types.size();
}
int round_half_even(double v) { return static_cast<int>(std::nearbyint(v)); }

Layout compute_layout(const Assets& assets) {
    const int line = line_height();
    Layout layout{};
    const SDL_Surface* square = assets.tower.gui_square[0];
    const int mid_x = (width + offset_r) / 2;
    layout.tower_sqr = {mid_left(square->w, mid_x), height / 2 + line, square->w, square->h};
    const SDL_Surface* label = assets.type_label;
    layout.type_text_rect = {mid_left(label->w, mid_x), layout.tower_sqr.y - label->h, label->w, label->h};
    return layout;
}

void blit_level(SDL_Surface* surface, const TileImages& tiles) {
    if (!game_map) return;
    int top = offset_u;
    for (const auto& row : game_map->raw) {
        int left = offset_l + tile_size / 2;  // every row starts again at the board's left edge
        for (Tile kind : row) {
            blit_at(surface, tiles[static_cast<size_t>(kind)], left, top);
            left += tile_size;
        }
        top += tile_size;
    }
}

void blit_tower(SDL_Surface* surface, const SpriteTable& tower_imgs, const Tower& tower) {
    const size_t kind = tower_kind_index(tower.type);
    if (tower.level < 1 || tower.level > max_tower_level || kind >= tower_kind_count) return;
    SDL_Surface* sprite = tower_imgs[static_cast<size_t>(tower.level)][kind];
    if (sprite) blit_at(surface, sprite, static_cast<int>(tower.x_converted()), static_cast<int>(tower.y_converted()));
}

void blit_box_image(SDL_Surface* surface, int box_w, int mid_x, int top, SDL_Color color, SDL_Surface* label) {
    const SDL_Rect box{mid_left(box_w, mid_x), top, box_w, line_height()};
    fill_rect(surface, box, color);
    if (label) blit_at(surface, label, mid_left(label->w, box.x + box_w / 2), top);
}

namespace {

void blit_box(SDL_Surface* surface, int box_w, int mid_x, int top, SDL_Color color, const std::string& text) {
    blit_box_image(surface, box_w, mid_x, top, color, render_text(text, colors::black).get());
}

}  // namespace

void blit_info(SDL_Surface* surface, double pos_x, double pos_y, SDL_Color color, const std::string& text) {
    blit_box(surface, 160, round_half_even(pos_x), round_half_even(pos_y), color, text);
}

void blit_next_wave(SDL_Surface* surface) {
    blit_box(surface, 320, width / 2, height - line_height() - 10, colors::bggray, "Start next wave!");
}
