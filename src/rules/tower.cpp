#include "rules/tower.h"

#include <utility>

#include "rules/config.h"
#include "platform/random.h"

const TowerKind* find_tower_kind(const std::string& name) {
    for (const TowerKind& kind : tower_kinds) {
        if (name == kind.name) return &kind;
    }
    return nullptr;
}

size_t tower_kind_index(const std::string& name) {
    for (size_t i = 0; i < tower_kind_count; ++i) {
        if (name == tower_kinds[i].name) return i;
    }
    return tower_kind_count;
}

Tower::Tower(Pos tile, std::string kind) : BaseEntity(tile, std::move(kind)) { get_stats(); }

void Tower::get_stats() {
    const TowerKind* kind = find_tower_kind(type);
    if (!kind) return;  // only known kinds are ever built or loaded
    damage = kind->damage;
    max_level = kind->max_level;
    range = kind->range;
    upgrade_cost = kind->upgrade_cost;
    original_cost = upgrade_cost;
}

int64_t Tower::distance(const Enemy& enemy) const {
    const int64_t dx = x - enemy.x;
    const int64_t dy = y - enemy.y;
    return dx * dx + dy * dy;
}

void Tower::upgrade() {
    if (data.money < upgrade_cost || level >= max_level) return;
    static const std::vector<double> bonus_weights = {0.4, 0.2, 0.2, 0.1, 0.1};
    level += 1;
    damage += static_cast<int64_t>(rng().weighted_index(bonus_weights)) + 1;
    range += 1;
    data.money -= upgrade_cost;
    upgrade_cost += original_cost * level;
}

void Tower::find_enemy(const std::vector<std::shared_ptr<Enemy>>& list) {
    // Keeping a target needs d < range; acquiring one accepts d == range but never d == 0.
    if (current_enemy && !current_enemy->dead() && distance(*current_enemy) < range) return;
    // The last enemy of the list in range wins. Searching from the back finds it first and copies
    // one shared pointer, not one per enemy in range (each copy is an atomic count update).
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        const Enemy& enemy = **it;
        if (enemy.dead()) continue;
        const int64_t d = distance(enemy);
        if (d > 0 && d <= range) {
            current_enemy = *it;
            return;
        }
    }
    current_enemy = nullptr;
}

void Tower::shoot() {
    if (!current_enemy) return;
    if (last_action < game_speed) {
        last_action += 1;
        return;
    }
    current_enemy->take_dmg(damage);
    data.score += 10;
    if (current_enemy->dead()) {
        current_enemy = nullptr;
        data.money += 1;
        data.score += 90;
    }
    last_action = 0;
}
