// Tab's facts over the board: reach outline, tower kinds and levels, enemies' health, road marks.
#include "view/board_facts.h"

#include <cctype>
#include <string>

#include "rules/colors.h"
#include "rules/config.h"
#include "view/layout.h"

namespace {

constexpr int level_text_size = 16;
constexpr int outline_cells = 3;  // cells each side of the tower that the reach outline looks at
static_assert(reach_fits(outline_cells, widest_reach()), "a tower kind reaches beyond Tab's outline");

bool on_board(Pos p) { return p.x >= 0 && p.y >= 0 && p.x < map_size && p.y < map_size; }

bool reached(Pos tile, int64_t range, Pos p) {
    const int64_t dx = p.x - tile.x, dy = p.y - tile.y;
    return on_board(p) && dx * dx + dy * dy <= range;
}

// A thin chevron pointing the road's way, in the middle of the tile, dark enough to read on sand.
void blit_road_mark(SDL_Surface* surface, Pos tile, Tile kind) {
    const int cx = static_cast<int>(tile_left(tile.x)) + tile_size / 2;
    const int cy = static_cast<int>(tile_top(tile.y)) + tile_size / 2;
    int fx = 0, fy = 0;  // the way forward
    switch (kind) {
        case Tile::upath: fy = -1; break;
        case Tile::dpath: fy = 1; break;
        case Tile::lpath: fx = -1; break;
        case Tile::rpath: fx = 1; break;
        default: return;
    }
    const int tip_x = cx + 5 * fx, tip_y = cy + 5 * fy;
    const int back_x = cx - 4 * fx, back_y = cy - 4 * fy;
    const int side_x = 6 * fy, side_y = 6 * fx;  // across the way forward
    draw_line(surface, back_x + side_x, back_y + side_y, tip_x, tip_y, colors::puregray, 1);
    draw_line(surface, back_x - side_x, back_y - side_y, tip_x, tip_y, colors::puregray, 1);
}

void blit_road_marks(SDL_Surface* surface) {
    if (!game_map) return;
    for (size_t row = 0; row < game_map->raw.size(); ++row) {
        for (size_t column = 0; column < game_map->raw[row].size(); ++column) {
            const Tile kind = game_map->raw[row][column];
            if (is_path(kind)) blit_road_mark(surface, {static_cast<int64_t>(column), static_cast<int64_t>(row)}, kind);
        }
    }
}

// The kind's letter and the level in the tower's top-left corner ("R2"), on a dark square so
// that it reads on any sprite and without telling the tints apart.
void blit_levels(SDL_Surface* surface, BoardFactsImages& images) {
    for (const Tower& tower : data.towers) {
        const size_t kind = tower_kind_index(tower.type);
        if (kind >= tower_kind_count || tower.level < 1 || tower.level > max_tower_level || !on_board(tower.pos())) {
            continue;
        }
        SurfacePtr& image = images.marks[kind][static_cast<size_t>(tower.level)];
        if (!image) image = render_text_sized(tower_mark(kind, tower.level), colors::white, level_text_size);
        if (!image) continue;
        const int x = static_cast<int>(tile_left(tower.x)), y = static_cast<int>(tile_top(tower.y));
        fill_rect(surface, {x, y, image->w + 4, image->h}, colors::black);
        blit_at(surface, image.get(), x + 2, y);
    }
}

// Each live enemy's health along its tile's bottom edge.
void blit_healths(SDL_Surface* surface, BoardFactsImages& images) {
    constexpr size_t most_kept = 512;  // health numbers fall as play goes; old ones go now and then
    if (images.healths.size() > most_kept) images.healths.clear();
    for (const auto& enemy : active_enemies) {
        if (enemy->dead() || !on_board(enemy->pos())) continue;
        SurfacePtr& image = images.healths[enemy->health];
        if (!image) image = render_text_sized(std::to_string(enemy->health), colors::white, level_text_size);
        if (!image) continue;
        const int x = static_cast<int>(enemy->x_converted()) + (tile_size - image->w) / 2;
        const int y = static_cast<int>(enemy->y_converted()) + tile_size - image->h;
        fill_rect(surface, {x - 2, y, image->w + 4, image->h}, colors::black);
        blit_at(surface, image.get(), x, y);
    }
}

void blit_reach_under(SDL_Surface* surface, SDL_Point mouse) {
    const SDL_Rect board = play_layout().board;
    if (!SDL_PointInRect(&mouse, &board) || !game_map) return;
    const Pos tile = tile_at(mouse.x, mouse.y);
    for (const Tower& tower : data.towers) {
        if (tower.pos() == tile) {
            blit_reach_outline(surface, tile, tower.range, colors::bgyellow);
            return;
        }
    }
    const size_t kind = tower_kind_index(tower_type);
    if (kind < tower_kind_count && game_map->has_cell(tile.x, tile.y) && game_map->at(tile) == Tile::floor) {
        blit_reach_outline(surface, tile, tower_kinds[kind].range, colors::bgyellow);
    }
}

}  // namespace

std::string tower_mark(size_t kind, int64_t level) {
    if (kind >= tower_kind_count) return std::to_string(level);
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(tower_kinds[kind].name[0])));
    return std::string(1, letter) + std::to_string(level);
}

void blit_reach_outline(SDL_Surface* surface, Pos tile, int64_t range, SDL_Color color) {
    constexpr int thick = 2;
    for (int64_t y = tile.y - outline_cells; y <= tile.y + outline_cells; ++y) {
        for (int64_t x = tile.x - outline_cells; x <= tile.x + outline_cells; ++x) {
            if (!reached(tile, range, {x, y})) continue;
            // Each outer edge is drawn inside its own cell, so the outline stays on the board.
            const int left = static_cast<int>(tile_left(x)), top = static_cast<int>(tile_top(y));
            const int right = left + tile_size - thick, bottom = top + tile_size - thick;
            if (!reached(tile, range, {x, y - 1})) draw_line(surface, left, top, right + 1, top, color, thick);
            if (!reached(tile, range, {x, y + 1})) draw_line(surface, left, bottom, right + 1, bottom, color, thick);
            if (!reached(tile, range, {x - 1, y})) draw_line(surface, left, top, left, bottom + 1, color, thick);
            if (!reached(tile, range, {x + 1, y})) draw_line(surface, right, top, right, bottom + 1, color, thick);
        }
    }
}

void blit_board_facts(SDL_Surface* surface, BoardFactsImages& images, std::optional<SDL_Point> mouse) {
    blit_road_marks(surface);
    blit_levels(surface, images);
    blit_healths(surface, images);
    if (mouse) blit_reach_under(surface, *mouse);
}
