#include "rules/step.h"

#include <algorithm>

#include "rules/level_map.h"
#include "rules/placement.h"
#include "rules/sound.h"

namespace {

bool all_dead(const EnemyList& list) {
    return std::all_of(list.begin(), list.end(), [](const auto& e) { return e->dead(); });
}

void close_wave(const KindList& kinds) {
    wave_active = false;
    active_enemies = EnemyList{};
    data.wave += 1;
    new_wave(kinds);
}

// False when the next level's map cannot be played.
bool advance_level() {
    if (data.wave <= 10) return true;
    data.wave = 1;
    data.level += 1;
    if (campaign_finished()) return true;  // the game-end sound comes with the credits
    play_sound(Sound::new_level);
    return new_map();
}

// One movement tick of every enemy; the warning sounds once however many reach the exit.
void move_enemies() {
    const int64_t core = data.core;
    for (const auto& enemy : active_enemies) enemy->move_forward();
    if (data.core < core) play_sound(Sound::exit_reached);
}

}  // namespace

bool campaign_finished() { return mode == "campaign" && data.level > 10; }

bool rules_step(SDL_Surface* surface, const EnemyImages& enemy_imgs, const KindList& kinds) {
    if (wave_active) {
        blit_enemies(surface, enemy_imgs, enemies);
        blit_shots(surface, data.towers);
    }
    if (wave_active && all_dead(active_enemies)) close_wave(kinds);
    if (!advance_level()) return false;
    if (wave_active) move_enemies();
    return true;
}
