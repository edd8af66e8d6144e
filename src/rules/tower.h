// Tower: placed on floor for 10 money, upgraded by clicks, shoots the enemies in its range.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "rules/base.h"
#include "rules/enemy.h"

struct SDL_Surface;

// Stats of a tower kind at placement.
struct TowerKind {
    const char* name;
    int64_t damage;
    int64_t max_level;
    int64_t range;
    int64_t upgrade_cost;
};

constexpr TowerKind tower_kinds[] = {
    {"white", 1, 3, 2, 20},
    {"red", 2, 2, 2, 20},
    {"blue", 1, 5, 1, 25},
    {"green", 1, 2, 1, 10},
};

// The kind's row of the table, or nullptr for a name that is not a tower kind.
const TowerKind* find_tower_kind(const std::string& name);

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
    // Draws the shot's line on surface; nullptr fires without drawing.
    void shoot(SDL_Surface* surface);
};
