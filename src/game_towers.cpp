// Tower placement and upgrades from board clicks, and every tower's targeting and firing.
#include "config.h"
#include "game.h"

namespace {

// Floor division: clicks left of the board's origin must not round towards it.
int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

void create_tower(int x, int y) {
    const Pos tile{floor_div(x - offset_l - tile_size / 2, tile_size), floor_div(y - offset_u, tile_size)};
    for (Tower& tower : data.towers) {
        if (tower.pos() == tile) {
            tower.upgrade();
            return;
        }
    }
    if (data.money < tower_price) return;
    // A short row of a map has no cell there; nothing can be placed on a missing cell.
    if (!game_map || !game_map->has_cell(tile.x, tile.y) || game_map->at(tile) != Tile::floor) return;
    data.towers.emplace_back(tile, tower_type);
    data.money -= tower_price;
}

void blit_shots(SDL_Surface* surface, std::vector<Tower>& towers) {
    for (Tower& tower : towers) {
        tower.find_enemy(active_enemies);
        tower.shoot(surface);
    }
}
