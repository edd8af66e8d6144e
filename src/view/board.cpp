// The board, the towers, the HUD boxes, the wave button and the selector; routing of clicks.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include <SDL_ttf.h>

#include "rules/colors.h"
#include "rules/config.h"
#include "view/board.h"
#include "gfx/text.h"
#include "rules/sound.h"

// Paints the pieces of a play frame onto the caller's surface: tiles, tower sprites, labelled
// boxes and the selector ring. Nothing is kept between calls; the map comes from the global
// game_map, and positions from the layout, the tower or the caller. Labelled boxes go through
// blit_box_image, which fills before it places the text, so old text is covered. Tiles must be
// drawn before towers, or they would hide the sprites.
int round_half_even(double v) { return static_cast<int>(std::nearbyint(v)); }

// The label must be rendered before this call, since its width and height are read here.
Layout compute_layout(const Assets& assets) { return play_layout(assets.type_label->w, assets.type_label->h); }

void blit_level(SDL_Surface* surface, const TileImages& tiles) {
    if (!game_map) return;
    const SDL_Rect board = play_layout().board;
    int top = board.y;
    for (const auto& row : game_map->raw) {
        int left = board.x;  // every row starts again at the board's left edge
        for (Tile kind : row) {
            blit_at(surface, tiles[static_cast<size_t>(kind)], left, top);
            left += tile_size;
        }
        top += tile_size;
    }
}

void blit_tower(SDL_Surface* surface, const SpriteTable& tower_imgs, const Tower& tower) {
    const size_t kind = tower_kind_index(tower.type);
    // Both indexes are checked before the table is read: a negative level would turn into a huge
    // size_t, and an unknown type gives tower_kind_count, one past the last column.
    if (tower.level < 1 || tower.level > max_tower_level || kind >= tower_kind_count) return;
    SDL_Surface* sprite = tower_imgs[static_cast<size_t>(tower.level)][kind];
    if (sprite) blit_at(surface, sprite, static_cast<int>(tower.x_converted()), static_cast<int>(tower.y_converted()));
}

namespace {

// A box of the HUD's kind with a rendered label centred in it.
void blit_box_image(SDL_Surface* surface, SDL_Rect box, SDL_Color color, SDL_Surface* label) {
    fill_rect(surface, box, color);
    if (!label) return;
    // A text drawn smaller to fit sits in the middle of the line a full-size one fills.
    TTF_Font* font = game_font();
    // Without a font the label's own height stands in, so it stays at the box's top. With a line
    // of 30 and a label of 20, the label moves down 5.
    const int full_h = font ? TTF_FontHeight(font) : label->h;
    const int top = label->h < full_h ? box.y + (full_h - label->h) / 2 : box.y;
    blit_at(surface, label, mid_left(label->w, box.x + box.w / 2), top);
}

// A box's text in black: in the game's font when it fits the box's width, else just small
// enough to fit ("Score: 25370" must not read as "core: 2537").
SurfacePtr render_box_text(const std::string& text, int box_w) {
    return render_text_fitted(text, colors::black, box_w);
}

SurfacePtr render_button_text(const std::string& text, int) { return render_text(text, colors::black); }

// Draws the box with its text, rendered anew unless `kept` holds it; a text that could not be
// rendered is tried again at the next call.
void blit_box_text(SDL_Surface* surface, SDL_Rect box, SDL_Color color, const std::string& text, BoxText* kept,
                   SurfacePtr (*render)(const std::string&, int)) {
    if (!kept) {
        blit_box_image(surface, box, color, render(text, box.w).get());
        return;
    }
    if (!kept->image || kept->text != text) {
        kept->image = render(text, box.w);
        kept->text = text;
    }
    blit_box_image(surface, box, color, kept->image.get());
}

}  // namespace

void blit_info(SDL_Surface* surface, double pos_x, double pos_y, SDL_Color color, const std::string& text,
               BoxText* kept) {
    const SDL_Rect box = below({round_half_even(pos_x), round_half_even(pos_y)}, play_layout().hud[0].w, line_height());
    blit_box_text(surface, box, color, text, kept, render_box_text);
}

void blit_next_wave(SDL_Surface* surface, BoxText* kept) {
    static const std::string label = "Start next wave!";  // made once: a frame allocates nothing for it
    blit_box_text(surface, play_layout().wave_button, colors::bggray, label, kept, render_button_text);
}

void blit_selector_outline(SDL_Surface* surface, const SDL_Rect& square) {
    constexpr int gap = 1, thick = 2;
    // The ring starts 3 pixels out and is 2 thick, leaving 1 clear; a 40-pixel square gets a
    // 46-pixel ring.
    const int out = gap + thick;
    const SDL_Rect r{square.x - out, square.y - out, square.w + 2 * out, square.h + 2 * out};
    fill_rect(surface, {r.x, r.y, r.w, thick}, colors::bggray);
    fill_rect(surface, {r.x, r.y + r.h - thick, r.w, thick}, colors::bggray);
    fill_rect(surface, {r.x, r.y, thick, r.h}, colors::bggray);
    fill_rect(surface, {r.x + r.w - thick, r.y, thick, r.h}, colors::bggray);
}
