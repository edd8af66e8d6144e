/*
 * Draws or restores an enemy's health, lowers it on damage and walks the enemy along the current
 * map.
 */
#include "rules/enemy.h"

#include <utility>

#include "rules/config.h"
#include "platform/random.h"

Enemy::Enemy(Pos tile, std::string kind) : BaseEntity(tile, std::move(kind)) {
    // The record and tactic must be set before this: wave 2 on level 3 draws 6 to 16, times the
    // tactic's scale.
    const HealthDraw draw = health_draw(data.wave, data.level, tactic);
    health = rng().randint(draw.low, draw.high) * draw.scale;
}

Enemy::Enemy(Pos tile, std::string kind, int64_t saved_last_action, int64_t saved_health)
    : BaseEntity(tile, std::move(kind)) {
    last_action = saved_last_action;
    health = saved_health;
}

void Enemy::take_dmg(int64_t amount) { health = health - amount > 0 ? health - amount : 0; }

void Enemy::move_forward() {
    if (dead()) return;
    // Thirty calls only count up; the next one steps and starts over.
    if (last_action < 3 * game_speed) {
        last_action += 1;
        return;
    }
    if (game_map) {
        const Pos next = step_from(*game_map, pos());
        x = next.x;
        y = next.y;
        if (game_map->has_cell(x, y) && game_map->at(pos()) == Tile::exit) {
            // Zero health makes later calls return early, so one enemy costs the core one point.
            health = 0;
            data.core -= 1;
        }
    }
    last_action = 0;
}
