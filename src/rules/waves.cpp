// Waves: the spawn queue, the composition of the next wave, the tactic, and the spawn gate.
#include <array>

#include "rules/config.h"
#include "gfx/draw.h"
#include "platform/random.h"
#include "rules/waves.h"

namespace {

const KindList tactics = {"many-of-one", "large-hp", "few-of-many"};

size_t next_wave_size(const std::string& current_tactic) {
    if (current_tactic == "large-hp") return 2;
    if (current_tactic == "few-of-many") return 5;
    return 1;
}

}  // namespace

void new_wave(const KindList& enemy_types) {
    if (enemy_types.empty()) return;  // the asset set-up refuses to start play without kinds
    if (next_wave && !next_wave->empty()) {
        this_wave = next_wave;
    } else {
        this_wave = KindList{choice(enemy_types)};
    }
    const int64_t n = rng().randrange(10, 20);
    int64_t count = n * data.wave;
    if (tactic == "large-hp") count = count / 3 + 1;
    enemies = KindList{};
    enemies.reserve(static_cast<size_t>(count > 0 ? count : 0));
    for (int64_t i = 0; i < count; ++i) enemies.push_back(choice(*this_wave));
    next_wave = choices(enemy_types, next_wave_size(tactic));
    tactic = choice(tactics);
}

void blit_enemies(SDL_Surface* surface, const EnemyImages& enemy_imgs, KindList& queue) {
    if (!game_map || !game_map->entrance) return;  // no playable map is ever current without one
    const Pos entrance = *game_map->entrance;
    // The newest enemy gates the next spawn: it enters once that one's counter reads 0.
    if (!queue.empty() && (active_enemies.empty() || active_enemies.back()->last_action == 0)) {
        const std::string kind = queue.front();
        queue.erase(queue.begin());
        active_enemies.push_back(std::make_shared<Enemy>(entrance, kind));
    }
    // A wave holds one to five kinds: the image is looked up again only when an enemy's kind
    // differs from the one before, not hashed by name for every enemy of every frame.
    const std::string* kind = nullptr;
    SDL_Surface* image = nullptr;
    for (const auto& enemy : active_enemies) {
        if (enemy->dead()) continue;
        if (!kind || enemy->type != *kind) {
            const auto found = enemy_imgs.find(enemy->type);
            image = found == enemy_imgs.end() ? nullptr : found->second;
            kind = &enemy->type;
        }
        if (!image) continue;
        blit_at(surface, image, static_cast<int>(enemy->x_converted()), static_cast<int>(enemy->y_converted()));
    }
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
