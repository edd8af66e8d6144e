// The gameplay loop: one pass per frame, at most 60 per second.
#include <algorithm>
#include <cstdio>

#include "rules/colors.h"
#include "rules/config.h"
#include "app/gameplay.h"
#include "app/commands.h"
#include "app/credits.h"
#include "app/input.h"
#include "app/settings.h"
#include "gfx/text.h"
#include "rules/level_map.h"
#include "rules/sound.h"
#include "rules/step.h"
#include "rules/waves.h"
#include "view/units.h"
#include "platform/clock.h"
#include "platform/window.h"

namespace {

bool game_over() { return campaign_finished() || data.core <= 0; }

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
    const SDL_Rect at = below(play.layout.fast_mark, play.fast_mark->w, play.fast_mark->h);
    blit_at(surface, play.fast_mark.get(), at.x, at.y);
}

enum class Leave { stay, escape, quit };

constexpr int refusal_shown_passes = 3 * 60;  // three seconds of passes

void handle_click(int x, int y, Play& play) {
    const Refusal refusal = issue_command(x, y);
    if (refusal.why == Refusal::Why::none) return;
    play.cache.refusal = refusal;
    play.refusal_passes = refusal_shown_passes;
}

// The mouse and Tab only change what the panel and the board's hidden facts show.
void handle_pointer(const SDL_Event& event, Play& play) {
    if (event.type == SDL_MOUSEMOTION) play.cache.mouse = SDL_Point{event.motion.x, event.motion.y};
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_LEAVE) play.cache.mouse.reset();
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) play.tab_held = false;
    if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_TAB) play.tab_held = true;
    if (event.type == SDL_KEYUP && event.key.keysym.sym == SDLK_TAB) play.tab_held = false;
}

Leave handle_events(Play& play) {
    const auto events = take_events();
    play.took_events = !events.empty();
    for (const SDL_Event& event : events) {
        if (event.type == SDL_QUIT) return Leave::quit;
        if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE) return Leave::escape;
        if (event.type == SDL_KEYDOWN) handle_key(event.key.keysym.sym, play);
        if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_LEFT) {
            handle_click(event.button.x, event.button.y, play);
        }
        handle_pointer(event, play);
    }
    return Leave::stay;
}

// A refusal shows for a while, then the panel lets it go.
void count_down_refusal(Play& play) {
    if (play.refusal_passes > 0 && --play.refusal_passes == 0) play.cache.refusal = Refusal{};
}

// The picture stands still when no wave ran in this pass and no event came: the next pass would
// draw the same frame. A shown refusal is the one timed change; the rest ends in time for it.
void rest_if_still(Play& play, bool wave_ran) {
    if (wave_ran || wave_active || play.took_events || play.refusal_passes == 1) return;
    const int longest = play.refusal_passes > 1 ? play.refusal_passes - 1 : 0;
    const int passes = frame_clock().rest(60, longest);
    if (longest > 0) play.refusal_passes -= std::min(passes, longest);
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
    count_down_refusal(play);
    const bool wave_ran = wave_active;
    draw_frame(surface, play.assets, play.layout, play.cache);
    if (play.fast_forward) blit_fast_mark(surface, play);
    if (!rules_step(play.assets.enemy_types, play.step)) return PassEnd::leave;
    blit_enemies(surface, play.assets.enemy_imgs, play.step.enemies);
    blit_shots(surface, play.step.shots);
    // The hidden facts go over the enemies and shots while Tab is held.
    if (play.tab_held) blit_board_facts(surface, play.board_facts, play.cache.mouse);
    const Leave leave = handle_events(play);
    if (leave == Leave::escape) return PassEnd::leave;
    if (leave == Leave::quit) return PassEnd::quit;
    // Fast-forward: the first pass of each pair goes straight on to the next, without the
    // wait or the flip, so a second holds twice the passes and every timer still counts passes.
    play.unshown = play.fast_forward && !play.unshown;
    if (play.unshown) return PassEnd::next;
    frame_clock().tick(60);
    show_frame(surface);
    rest_if_still(play, wave_ran);
    return PassEnd::next;
}

Outcome gameplay(SDL_Surface* surface) {
    record_touched = true;
    Play play;
    if (!enter_play(surface, play)) return Outcome::back;
    frame_clock().start();
    for (;;) {
        if (game_over()) break;
        const PassEnd end = play_pass(surface, play);
        if (end == PassEnd::leave) return Outcome::back;
        if (end == PassEnd::quit) return Outcome::quit;
    }
    play_sound(data.core <= 0 ? Sound::game_lost : Sound::game_won);
    return credits(surface);
}
