// The gameplay loop: one pass per frame, at most 60 per second.
#include <algorithm>
#include <cstdio>

#include "gfx/colors.h"
#include "rules/config.h"
#include "app/gameplay.h"
#include "app/commands.h"
#include "app/credits.h"
#include "app/input.h"
#include "app/save_file.h"
#include "app/settings.h"
#include "gfx/text.h"
#include "rules/level_map.h"
#include "rules/placement.h"
#include "rules/waves.h"
#include "rules/sound.h"
#include "platform/clock.h"
#include "platform/window.h"

namespace {

bool game_over() { return (data.level > 10 && mode == "campaign") || data.core <= 0; }

bool campaign_finished() { return mode == "campaign" && data.level > 10; }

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

// The keys of play besides Escape: M and F here, the board's commands where the clicks go.
void handle_key(SDL_Keycode key, Play& play) {
    if (key == SDLK_m) {
        toggle_sound();
    } else if (key == SDLK_f) {
        play.fast_forward = !play.fast_forward;
    } else {
        issue_key(key);
    }
}

// Bottom left, level with the wave button: nothing of the board or the HUD is there.
void blit_fast_mark(SDL_Surface* surface, Play& play) {
    if (!play.fast_mark) play.fast_mark = render_text("2x", colors::white);
    if (!play.fast_mark) return;
    blit_at(surface, play.fast_mark.get(), mid_left(play.fast_mark->w, width / 8), height - line_height() - 10);
}

enum class Leave { stay, escape };

Leave handle_events(SDL_Surface* surface, Play& play) {
    for (const SDL_Event& event : take_events()) {
        if (event.type == SDL_QUIT) quit_game(surface);
        if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE) return Leave::escape;
        if (event.type == SDL_KEYDOWN) handle_key(event.key.keysym.sym, play);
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
    if (campaign_finished()) return true;
    if (!new_map()) return false;
    send_off_stranded_enemies();
    return true;
}

PassEnd play_pass(SDL_Surface* surface, Play& play) {
    draw_frame(surface, play.assets, play.layout, play.cache);
    if (play.fast_forward) blit_fast_mark(surface, play);
    if (wave_active) {
        blit_enemies(surface, play.assets.enemy_imgs, enemies);
        blit_shots(surface, data.towers);
    }
    if (wave_active && all_dead(active_enemies)) close_wave(play.assets);
    if (!advance_level()) return PassEnd::leave;
    if (wave_active) move_enemies();
    if (handle_events(surface, play) == Leave::escape) return PassEnd::leave;
    // Fast-forward: the first pass of each pair goes straight on to the next, without the
    // wait or the flip, so a second holds twice the passes and every timer still counts passes.
    play.unshown = play.fast_forward && !play.unshown;
    if (play.unshown) return PassEnd::next;
    frame_clock().tick(60);
    show_frame(surface);
    return PassEnd::next;
}

void gameplay(SDL_Surface* surface) {
    Play play;
    if (!enter_play(surface, play)) return;
    frame_clock().start();
    for (;;) {
        if (game_over()) break;
        if (play_pass(surface, play) == PassEnd::leave) return;
    }
    play_sound(data.core <= 0 ? Sound::game_lost : Sound::game_won);
    credits(surface);
}
