// Tower placement and upgrades from board clicks, and every tower's targeting and firing.
#include <algorithm>

#include "rules/config.h"
#include "rules/placement.h"
#include "rules/sound.h"

Refusal create_tower(int x, int y) {
    const Pos tile = tile_at(x, y);
    for (Tower& tower : data.towers) {
        if (tower.pos() == tile) {
            const int64_t level = tower.level;
            const int64_t cost = tower.upgrade_cost;
            tower.upgrade();
            if (tower.level > level) {
                play_sound(Sound::upgrade);
                return {};
            }
            play_sound(Sound::refused);
            if (level >= tower.max_level) return {Refusal::Why::top_level, 0};
            return {Refusal::Why::money, cost};
        }
    }
    // The money is looked at first: below the price the tile is not read at all.
    if (data.money < tower_price) {
        play_sound(Sound::refused);
        return {Refusal::Why::money, tower_price};
    }
    // A short row of a map has no cell there; nothing can be placed on a missing cell.
    if (!game_map || !game_map->has_cell(tile.x, tile.y) || game_map->at(tile) != Tile::floor) {
        play_sound(Sound::refused);
        return {Refusal::Why::not_floor, 0};
    }
    data.towers.emplace_back(tile, tower_type);
    data.money -= tower_price;
    play_sound(Sound::tower_built);
    return {};
}

int64_t sell_price(const Tower& tower) {
    // Each upgrade raised the next one's cost by the original cost times the level it reached,
    // so the costs paid follow from the level alone.
    int64_t spent = tower_price;
    int64_t cost = tower.original_cost;
    for (int64_t level = 1; level < tower.level; ++level) {
        spent += cost;
        cost += tower.original_cost * (level + 1);
    }
    return spent / 2;
}

std::optional<int64_t> sell_tower(Pos tile) {
    const auto it = std::find_if(data.towers.begin(), data.towers.end(), [&](const Tower& t) { return t.pos() == tile; });
    if (it == data.towers.end()) return std::nullopt;
    const int64_t worth = sell_price(*it);
    data.towers.erase(it);
    data.money += worth;
    play_sound(Sound::sold);
    return worth;
}

namespace {

bool is_road(Tile kind) { return is_path(kind) || kind == Tile::entrance || kind == Tile::exit; }

bool beside_road(const Map& map, Pos p) {
    for (int64_t dy = -1; dy <= 1; ++dy) {
        for (int64_t dx = -1; dx <= 1; ++dx) {
            if (dx == 0 && dy == 0) continue;
            const int64_t x = p.x + dx, y = p.y + dy;
            if (map.has_cell(x, y) && is_road(map.at({x, y}))) return true;
        }
    }
    return false;
}

}  // namespace

bool stranded(const Tower& tower) { return game_map && !beside_road(*game_map, tower.pos()); }

size_t stranded_towers() {
    return static_cast<size_t>(std::count_if(data.towers.begin(), data.towers.end(), stranded));
}

void select_tower_kind(size_t i) { tower_type = tower_kinds[i % tower_kind_count].name; }

// One kill sound at most per frame and one shot sound at most every shot_gap frames, however
// many towers fire: hundreds of towers must not turn into hundreds of voices, nor a big wave
// into one continuous noise that drowns the sounds that tell the player something.
void fire_towers(std::vector<Tower>& towers, std::vector<Shot>& shots) {
    bool fired = false;
    bool killed = false;
    for (Tower& tower : towers) {
        tower.find_enemy(active_enemies);
        // A tower fires when it has a target and its counter is full; the target is held here
        // because a kill lets go of it.
        const bool loaded = tower.current_enemy && tower.last_action >= game_speed;
        const std::shared_ptr<Enemy> target = loaded ? tower.current_enemy : nullptr;
        tower.shoot();
        if (loaded) shots.push_back({tower.pos(), target->pos()});
        fired = fired || loaded;
        killed = killed || (target && target->dead());
    }
    if (passes_since_shot_sound < shot_gap) ++passes_since_shot_sound;
    if (fired && passes_since_shot_sound >= shot_gap) {
        play_sound(Sound::shot);
        passes_since_shot_sound = 0;
    }
    if (killed) play_sound(Sound::kill);
}
