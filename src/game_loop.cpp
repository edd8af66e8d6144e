// The gameplay loop: one pass per frame, at most 60 per second.
#include <algorithm>
#include <cstdio>

#include "config.h"
#include "game.h"
#include "platform/clock.h"
#include "platform/window.h"

namespace {

// Passing level 10 ends only a campaign; a core at zero or below ends play in any mode.
bool game_over() { return (data.level > 10 && mode == "campaign") || data.core <= 0; }

bool campaign_finished() { return mode == "campaign" && data.level > 10; }

// True for an empty list as well, so an active wave without enemies closes on its next pass.
bool all_dead(const EnemyList& list) {
    return std::all_of(list.begin(), list.end(), [](const auto& e) { return e->dead(); });
}

void close_wave(const Assets& assets) {
    wave_active = false;
    active_enemies = EnemyList{};
    data.wave += 1;
    new_wave(assets.enemy_types);
}

// False when the next level's map cannot be played: the loop then stops, keeping the record.
bool advance_level() {
    // Closing wave 10 sets the counter to 11, which turns into wave 1 of the next level here.
    if (data.wave <= 10) return true;
    data.wave = 1;
    data.level += 1;
    // Level 11 of a campaign has no map to load; true lets the pass finish, and game_over then
    // leads to the credits.
    if (campaign_finished()) return true;
    return new_map();
}

enum class Leave { stay, escape };

Leave handle_events(SDL_Surface* surface) {
    for (const SDL_Event& event : take_events()) {
        if (event.type == SDL_QUIT) quit_game(surface);
        // Escape returns at once, dropping the rest of the batch.
        if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE) return Leave::escape;
        if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_LEFT) {
            issue_command(event.button.x, event.button.y);
        }
    }
    return Leave::stay;
}

}  // namespace

bool enter_play(SDL_Surface* surface, Play& play) {
    if (!load_assets(surface, play.assets)) return false;
    play.layout = compute_layout(play.assets);
    new_wave(play.assets.enemy_types);
    // A finished campaign enters without a map, because gameplay goes to the credits before any
    // pass is drawn.
    if (campaign_finished()) return true;
    if (!new_map()) return false;
    send_off_stranded_enemies();
    return true;
}

PassEnd play_pass(SDL_Surface* surface, Play& play) {
    draw_frame(surface, play.assets, play.layout, play.cache);
    if (wave_active) {
        blit_enemies(surface, play.assets.enemy_imgs, enemies);
        blit_shots(surface, data.towers);
    }
    // Must precede advance_level, which looks at the wave number raised here.
    if (wave_active && all_dead(active_enemies)) close_wave(play.assets);
    if (!advance_level()) return PassEnd::leave;
    if (wave_active) {
        for (const auto& enemy : active_enemies) enemy->move_forward();
    }
    if (handle_events(surface) == Leave::escape) return PassEnd::leave;
    frame_clock().tick(60);
    show_frame(surface);
    return PassEnd::next;
}

// Play lives for one entry only. Leaving by Escape or for want of a map skips the credits; only
// game_over reaches them.
void gameplay(SDL_Surface* surface) {
    Play play;
    if (!enter_play(surface, play)) return;
    frame_clock().start();
    for (;;) {
        if (game_over()) break;
        if (play_pass(surface, play) == PassEnd::leave) return;
    }
    credits(surface);
}
