// Enemy: walks the arrow path one tile every 31 frames and costs a point of core at the exit.
#pragma once
#include "rules/base.h"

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
