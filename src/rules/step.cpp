#include "rules/step.h"

#include <algorithm>

#include "rules/level_map.h"
#include "rules/placement.h"
#include "rules/sound.h"
#include "rules/waves.h"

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
bool advance_level(std::string* why) {
    if (data.wave <= 10) return true;
    data.wave = 1;
    data.level += 1;
    if (campaign_finished()) return true;  // the game-end sound comes with the credits
    play_sound(Sound::new_level);
    return new_map(why);
}

// One movement tick of every enemy; the warning sounds once however many reach the exit.
void move_enemies() {
    const int64_t core = data.core;
    for (const auto& enemy : active_enemies) enemy->move_forward();
    if (data.core < core) play_sound(Sound::exit_reached);
}

}  // namespace

bool campaign_finished() { return mode == Mode::campaign && data.level > 10; }

void see_enemies(std::vector<SeenEnemy>& seen) {
    size_t n = 0;
    if (wave_active) {
        for (const auto& enemy : active_enemies) {
            if (enemy->dead()) continue;
            // Assigned into kept elements, so a kind's string reuses the room it had.
            if (n == seen.size()) seen.emplace_back();
            seen[n].kind = enemy->type;
            seen[n].tile = enemy->pos();
            ++n;
        }
    }
    seen.resize(n);
}

bool rules_step(const KindList& kinds, StepReport& report, std::string* why) {
    report.shots.clear();
    report.spawned = report.wave_closed = report.level_advanced = false;
    if (wave_active) report.spawned = spawn_enemy(enemies);
    see_enemies(report.enemies);
    if (wave_active) fire_towers(data.towers, report.shots);
    report.wave_closed = wave_active && all_dead(active_enemies);
    if (report.wave_closed) close_wave(kinds);
    const int64_t level = data.level;
    if (!advance_level(why)) return false;
    report.level_advanced = data.level != level;
    if (wave_active) move_enemies();
    return true;
}
