// Tower: placed on floor for 10 money, upgraded by clicks, shoots the enemies in its range.
#pragma once
#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "rules/colors.h"
#include "rules/base.h"
#include "rules/enemy.h"


// How the sprite of one level is made from the tower base image.
enum class Blend { none, minimum, subtract };  // none: the base image as it is
struct Tint {
    Blend blend = Blend::none;
    SDL_Color color{};
};

constexpr int max_tower_level = 5;  // the highest level any kind reaches

// Everything a tower kind is: its name (as stored and saved), its stats at placement, the colour
// of its selector square, the tint of each level (level 1 first, up to its max_level) and its
// hotkey. One row per kind; the selector and the number keys follow the rows' order.
struct TowerKind {
    const char* name;
    int64_t damage;
    int64_t max_level;
    int64_t range;
    int64_t upgrade_cost;
    SDL_Color selector;
    std::array<Tint, max_tower_level> tints;
    SDL_Keycode key;
    SDL_Keycode keypad_key;
};

constexpr TowerKind tower_kinds[] = {
    {"white", 1, 3, 2, 20, colors::white,
     {{{Blend::none, {}}, {Blend::minimum, colors::puregray_6}, {Blend::minimum, colors::puregray_2}}},
     SDLK_1, SDLK_KP_1},
    {"red", 2, 2, 2, 20, colors::purered,
     {{{Blend::minimum, colors::purered}, {Blend::subtract, colors::purered_5}}},
     SDLK_2, SDLK_KP_2},
    {"blue", 1, 5, 1, 25, colors::pureblue,
     {{{Blend::minimum, colors::pureblue}, {Blend::minimum, colors::pureblue_8}, {Blend::minimum, colors::pureblue_6},
       {Blend::minimum, colors::pureblue_4}, {Blend::minimum, colors::pureblue_2}}},
     SDLK_3, SDLK_KP_3},
    {"green", 1, 2, 1, 10, colors::puregreen,
     {{{Blend::minimum, colors::puregreen}, {Blend::minimum, colors::puregreen_5}}},
     SDLK_4, SDLK_KP_4},
};
constexpr size_t tower_kind_count = sizeof(tower_kinds) / sizeof(tower_kinds[0]);

namespace tower_kind_checks {
constexpr bool same_text(const char* a, const char* b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}
// Every level a kind reaches has a sprite cell and a tint; names and keys tell the kinds apart.
constexpr bool table_holds() {
    for (size_t i = 0; i < tower_kind_count; ++i) {
        const TowerKind& k = tower_kinds[i];
        if (!k.name[0] || k.max_level < 1 || k.max_level > max_tower_level) return false;
        if (k.key == SDLK_UNKNOWN || k.keypad_key == SDLK_UNKNOWN) return false;
        for (size_t j = 0; j < i; ++j) {
            const TowerKind& o = tower_kinds[j];
            if (same_text(k.name, o.name) || k.key == o.key || k.keypad_key == o.keypad_key) return false;
        }
        for (int64_t level = k.max_level + 1; level <= max_tower_level; ++level) {
            const Tint& unused = k.tints[static_cast<size_t>(level - 1)];
            if (unused.blend != Blend::none || unused.color.a != 0) return false;  // a tint no level reaches
        }
    }
    return true;
}
}  // namespace tower_kind_checks
static_assert(tower_kind_count > 0, "at least one tower kind");
static_assert(tower_kind_checks::table_holds(),
              "each tower kind needs a name and keys of its own, 1..5 levels and no tint beyond its top level");

// The widest reach of any kind at its top level (each upgrade adds 1 to the range): what the
// panel's reach pattern and Tab's outline must hold.
constexpr int64_t widest_reach() {
    int64_t widest = 0;
    for (const TowerKind& k : tower_kinds) widest = std::max(widest, k.range + k.max_level - 1);
    return widest;
}
// Whether a square of cells each side of a tower holds every tile its squared range reaches.
constexpr bool reach_fits(int cells_each_side, int64_t range) {
    return static_cast<int64_t>(cells_each_side + 1) * (cells_each_side + 1) > range;
}

// The kind's row of the table, or nullptr for a name that is not a tower kind.
const TowerKind* find_tower_kind(const std::string& name);
// The kind's place in tower_kinds; tower_kind_count for a name that is not a tower kind.
size_t tower_kind_index(const std::string& name);

constexpr int64_t tower_price = 10;
// An upgrade adds 1 to this much damage; upgrade() holds the weight of each value.
constexpr int64_t max_upgrade_bonus = 5;

class Tower : public BaseEntity {
public:
    Tower(Pos tile, std::string kind);

    int64_t level = 1;
    std::shared_ptr<Enemy> current_enemy;  // shared: the target may outlive its wave's list
    int64_t damage = 0;
    int64_t max_level = 0;
    int64_t range = 0;  // compared with the squared tile distance
    int64_t upgrade_cost = 0;
    int64_t original_cost = 0;

    void get_stats();
    int64_t distance(const Enemy& enemy) const;
    void upgrade();
    void find_enemy(const std::vector<std::shared_ptr<Enemy>>& enemies);
    // Fires at the target once the counter is full: damage, score, and on a kill money.
    void shoot();
};
