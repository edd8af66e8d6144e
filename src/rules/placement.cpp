// Tower placement and upgrades from board clicks, and every tower's targeting and firing.
#include "rules/config.h"
#include "rules/placement.h"
#include "rules/sound.h"

namespace {

// Floor division: clicks left of the board's origin must not round towards it.
int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

void create_tower(int x, int y) {
    const Pos tile{floor_div(x - offset_l - tile_size / 2, tile_size), floor_div(y - offset_u, tile_size)};
    for (Tower& tower : data.towers) {
        if (tower.pos() == tile) {
            const int64_t level = tower.level;
            tower.upgrade();
            play_sound(tower.level > level ? Sound::upgrade : Sound::refused);
            return;
        }
    }
    // A short row of a map has no cell there; nothing can be placed on a missing cell.
    if (data.money < tower_price || !game_map || !game_map->has_cell(tile.x, tile.y) ||
        game_map->at(tile) != Tile::floor) {
        play_sound(Sound::refused);
        return;
    }
    data.towers.emplace_back(tile, tower_type);
    data.money -= tower_price;
    play_sound(Sound::tower_built);
}

// One shot sound and one kill sound at most per frame, however many towers fire: hundreds of
// towers must not turn into hundreds of voices.
void blit_shots(SDL_Surface* surface, std::vector<Tower>& towers) {
    bool fired = false;
    bool killed = false;
    for (Tower& tower : towers) {
        tower.find_enemy(active_enemies);
        // A tower fires when it has a target and its counter is full; the target is held here
        // because a kill lets go of it.
        const bool loaded = tower.current_enemy && tower.last_action >= game_speed;
        const std::shared_ptr<Enemy> target = loaded ? tower.current_enemy : nullptr;
        tower.shoot(surface);
        fired = fired || loaded;
        killed = killed || (target && target->dead());
    }
    if (fired) play_sound(Sound::shot);
    if (killed) play_sound(Sound::kill);
}
