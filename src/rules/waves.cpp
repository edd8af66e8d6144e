// Waves: the spawn queue, the composition of the next wave, the tactic, and the spawn gate.
#include <array>

#include "rules/config.h"
#include "platform/random.h"
#include "rules/sound.h"
#include "rules/waves.h"

void new_wave(const KindList& enemy_types) {
    if (enemy_types.empty()) return;  // the asset set-up refuses to start play without kinds
    if (next_wave && !next_wave->empty()) {
        this_wave = next_wave;
    } else {
        this_wave = KindList{choice(enemy_types)};
    }
    const int64_t n = rng().randrange(10, 20);
    int64_t count = n * data.wave;
    if (tactic == Tactic::large_hp) count = count / 3 + 1;
    enemies = KindList{};
    enemies.reserve(static_cast<size_t>(count > 0 ? count : 0));
    for (int64_t i = 0; i < count; ++i) enemies.push_back(choice(*this_wave));
    next_wave = choices(enemy_types, tactic_kind(tactic).next_wave_kinds);
    tactic = tactics[rng().choice_index(tactic_count)].tactic;
}

bool spawn_enemy(KindList& queue) {
    if (!game_map || !game_map->entrance) return false;  // no playable map is ever current without one
    // The newest enemy gates the next spawn: it enters once that one's counter reads 0.
    if (queue.empty() || (!active_enemies.empty() && active_enemies.back()->last_action != 0)) return false;
    const std::string kind = queue.front();
    queue.erase(queue.begin());
    active_enemies.push_back(std::make_shared<Enemy>(*game_map->entrance, kind));
    return true;
}

void start_next_wave() {
    if (wave_active) return;
    wave_active = true;
    play_sound(Sound::wave_start);
}

void send_off_stranded_enemies() {
    if (!game_map) return;
    for (const auto& enemy : active_enemies) {
        if (enemy->dead() || leads_to_exit(*game_map, enemy->pos())) continue;
        // It leaves as one does at the exit, counter back to 0 so that the next may enter, but
        // costs no core; nobody shot it, so it brings no score or money either.
        enemy->health = 0;
        enemy->last_action = 0;
    }
}
