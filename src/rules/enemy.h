// Enemy: walks the arrow path one tile every 31 frames and costs a point of core at the exit.
#pragma once
#include "rules/base.h"
#include "rules/tactics.h"

// The health an enemy entering now draws: a whole number from low to high, times scale.
struct HealthDraw {
    int64_t low;
    int64_t high;
    int64_t scale;
};
constexpr HealthDraw health_draw(int64_t wave, int64_t level, Tactic tactic) {
    return {wave * level, wave * (level + 5), tactic_kind(tactic).health_scale};
}

class Enemy : public BaseEntity {
public:
    // Health is drawn from the record's wave and level at the moment of construction.
    Enemy(Pos tile, std::string kind);
    // For restoring a saved enemy exactly as it was.
    Enemy(Pos tile, std::string kind, int64_t last_action, int64_t health);

    int64_t health = 1;

    bool dead() const { return health <= 0; }
    void take_dmg(int64_t amount);
    void move_forward();
};
