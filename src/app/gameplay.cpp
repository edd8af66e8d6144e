// The gameplay loop: one pass per frame, at most 60 per second.
#include <algorithm>
#include <cstdio>

#include "rules/colors.h"
#include "rules/config.h"
#include "app/gameplay.h"
#include "app/board_cursor.h"
#include "app/commands.h"
#include "app/credits.h"
#include "app/input.h"
#include "app/play_speed.h"
#include "app/records.h"
#include "app/save_file.h"
#include "app/settings.h"
#include "gfx/text.h"
#include "rules/level_map.h"
#include "rules/sound.h"
#include "rules/step.h"
#include "rules/waves.h"
#include "view/units.h"
#include "platform/clock.h"
#include "platform/gamepad.h"
#include "platform/window.h"

namespace {

bool game_over() { return campaign_finished() || data.core <= 0; }

void handle_click(int x, int y, Play& play);
void toggle_pause(Play& play);
void refuse_while_paused(Play& play);

void sell_at(int x, int y, Play& play);

// The keys of play besides Escape: M, F, S, T and H here, the board cursor's keys, and the
// board's commands where the clicks go.
void handle_key(SDL_Keycode key, Play& play) {
    if (key == SDLK_m) {
        toggle_sound();
    } else if (key == SDLK_f) {
        play.speed = faster(play.speed);
    } else if (key == SDLK_s) {
        play.speed = toggled_half(play.speed);
    } else if (key == SDLK_t) {
        toggle_facts_kept();
    } else if (key == SDLK_h) {
        play.help_shown = !play.help_shown;
    } else if (key == SDLK_p) {
        toggle_pause(play);
    } else if (key == SDLK_SPACE && play.paused) {
        refuse_while_paused(play);
    } else if (move_board_cursor(play.cursor, key, play.cache.mouse)) {
        play.cache.mouse = tile_middle(play.cursor.tile);  // the panel describes the cursor's tile
    } else if (const auto click = board_cursor_click(play.cursor, key)) {
        handle_click(click->x, click->y, play);
    } else if (is_board_cursor_sell_key(key)) {
        sell_on_cursor(play);
    } else {
        issue_key(key);
    }
}

// Bottom left, level with the wave button: nothing of the board or the HUD is there. A pause
// shows there instead of the speed: time stands either way, and the speed comes back with it.
void blit_marks(SDL_Surface* surface, Play& play) {
    const char* text = play.paused ? "paused" : speed_kind(play.speed).mark;
    if (!*text) return;
    SurfacePtr& mark = play.paused ? play.pause_mark : play.speed_marks[static_cast<size_t>(play.speed)];
    if (!mark) mark = render_text(text, colors::white);
    if (!mark) return;
    const SDL_Rect at = below(play.layout.fast_mark, mark->w, mark->h);
    blit_at(surface, mark.get(), at.x, at.y);
}

enum class Leave { stay, escape, quit };

// Counted on the clock, not in passes: each speed runs its own number of passes in a second.
constexpr uint64_t refusal_shown_ms = 3000;
constexpr uint64_t new_level_shown_ms = 5000;

// The messages' clock: it stands while play is paused, so that no message runs out unread.
uint64_t messages_ms(const Play& play) { return play.paused ? play.paused_at_ms : frame_clock().now_ms(); }

void refuse(Play& play, Refusal refusal) {
    play.cache.refusal = refusal;
    play.refusal_until_ms = messages_ms(play) + refusal_shown_ms;
}

// Space or the wave button while paused: the wave would start with time standing still.
void refuse_while_paused(Play& play) {
    play_sound(Sound::refused);
    refuse(play, Refusal{Refusal::Why::paused, 0});
}

// Building and upgrading stay open while paused: they change no rule of play, and pausing to
// build is what players do.
void toggle_pause(Play& play) {
    const uint64_t now = frame_clock().now_ms();
    if (!play.paused) {
        play.paused = true;
        play.paused_at_ms = now;
        return;
    }
    play.paused = false;
    // The messages go on from where the pause held them.
    const uint64_t held = now - play.paused_at_ms;
    play.refusal_until_ms += held;
    play.new_level_until_ms += held;
    if (play.cache.refusal.why == Refusal::Why::paused) play.cache.refusal = Refusal{};
}

void handle_click(int x, int y, Play& play) {
    if (play.help_shown) {
        // The card lies over the board: a click on it is read as "close", never as a build under it.
        play.help_shown = false;
        return;
    }
    if (play.paused && play.layout.wave_button_clicks.contains(x, y)) {
        refuse_while_paused(play);
        return;
    }
    const Refusal refusal = issue_command(x, y);
    if (refusal.why == Refusal::Why::none) {
        // A build or upgrade that went through makes the old reason wrong.
        if (play.layout.board_clicks.contains(x, y)) play.cache.refusal = Refusal{};
        return;
    }
    refuse(play, refusal);
}

// A right click, or Delete on the outline: a tower on that tile is sold. Anywhere else it does
// nothing and says nothing: there is nothing to refuse.
void sell_at(int x, int y, Play& play) {
    if (play.help_shown) {
        play.help_shown = false;
        return;
    }
    if (!play.layout.board_clicks.contains(x, y)) return;
    if (sell_tower(tile_at(x, y))) play.cache.refusal = Refusal{};  // a reason about that tower is now wrong
}

// The mouse and Tab only change what the panel and the board's hidden facts show.
void handle_pointer(const SDL_Event& event, Play& play) {
    if (event.type == SDL_MOUSEMOTION) {
        play.cache.mouse = SDL_Point{event.motion.x, event.motion.y};
        play.cursor.shown = false;  // the mouse's player: the outline would only be in the way
    }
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
        if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_RIGHT) {
            sell_at(event.button.x, event.button.y, play);
        }
        handle_pointer(event, play);
    }
    return Leave::stay;
}

// A refusal and a new level's word show for a while, then the panel lets them go.
void count_down_messages(Play& play) {
    const uint64_t now = messages_ms(play);
    if (play.cache.refusal.why != Refusal::Why::none && now >= play.refusal_until_ms) play.cache.refusal = Refusal{};
    if (play.cache.new_level != 0 && now >= play.new_level_until_ms) play.cache.new_level = 0;
}

// At a new level the map changes under the towers, which stay on their tiles.
void notice_new_level(Play& play) {
    if (data.level != play.level_seen && play.level_seen != 0) {
        play.cache.new_level = data.level;
        play.new_level_until_ms = frame_clock().now_ms() + new_level_shown_ms;
    }
    play.level_seen = data.level;
}

// What shows over the board and the rules' drawing, on request only.
void blit_overlays(SDL_Surface* surface, Play& play) {
    // The hidden facts go over the enemies and shots while Tab is held.
    if (play.tab_held || facts_kept) blit_board_facts(surface, play.board_facts, play.cache.mouse);
    blit_board_cursor(surface, play.cursor);
    play.help.with_pad = gamepad_used();
    if (play.help_shown) blit_help_card(surface, play.help);
}

// How many passes' time a still picture may rest before a message runs out: 0 when none is
// shown (or play is paused, which holds their clock), -1 when one is due now.
int passes_to_next_message(const Play& play, int fps) {
    if (play.paused) return 0;
    uint64_t next = UINT64_MAX;
    if (play.cache.refusal.why != Refusal::Why::none) next = std::min(next, play.refusal_until_ms);
    if (play.cache.new_level != 0) next = std::min(next, play.new_level_until_ms);
    if (next == UINT64_MAX) return 0;
    const uint64_t now = frame_clock().now_ms();
    if (next <= now) return -1;
    return static_cast<int>((next - now) * static_cast<uint64_t>(fps) / 1000 + 1);
}

// The picture stands still when no wave ran in this pass and no event came: the next pass would
// draw the same frame. A shown message is the one timed change; the rest ends in time for it.
void rest_if_still(const Play& play, bool wave_ran) {
    if (wave_ran || (wave_active && !play.paused) || play.took_events) return;
    const int fps = speed_kind(play.speed).frames_per_second;
    const int longest = passes_to_next_message(play, fps);
    if (longest >= 0) frame_clock().rest(fps, longest);
}

// The best game kept so far goes on when the game does, at the moments the save is written too.
void keep_records() { note_records(mode, data.score, data.level); }

}  // namespace

void sell_on_cursor(Play& play) {
    if (!play.cursor.shown) return;
    const SDL_Point at = tile_middle(play.cursor.tile);
    sell_at(at.x, at.y, play);
}

bool enter_play(SDL_Surface* surface, Play& play, std::string* why) {
    if (!load_assets(surface, play.assets, why)) return false;
    play.layout = compute_layout(play.assets);
    const BestGame best = read_records().of(mode);
    play.best = BestMarks{best.score, best.level};
    new_wave(play.assets.enemy_types);
    if (campaign_finished()) return true;
    if (!new_map(why)) return false;
    send_off_stranded_enemies();
    play.level_seen = data.level;
    return true;
}

PassEnd play_pass(SDL_Surface* surface, Play& play) {
    count_down_messages(play);
    // The best game kept shows in the panel with Tab's view, so that the panel of play stays as
    // it was for a player who never asks.
    play.cache.best = play.tab_held || facts_kept ? play.best : BestMarks{};
    const bool wave_ran = wave_active && !play.paused;
    draw_frame(surface, play.assets, play.layout, play.cache);
    blit_marks(surface, play);
    if (play.paused) {
        // The board stands: the enemies where the state has them, and no shot, as none is fired.
        see_enemies(play.step.enemies);
        play.step.shots.clear();
    } else {
        if (!rules_step(play.assets.enemy_types, play.step, &play.stopped_by)) return PassEnd::leave;
        if (play.step.wave_closed || play.step.level_advanced) play.save_due = true;
        notice_new_level(play);
    }
    blit_enemies(surface, play.assets.enemy_imgs, play.step.enemies);
    blit_shots(surface, play.step.shots);
    blit_overlays(surface, play);
    const Leave leave = handle_events(play);
    if (leave == Leave::escape) return PassEnd::leave;
    if (leave == Leave::quit) return PassEnd::quit;
    // At 2x and 3x the first passes of each frame go straight on to the next, without the wait
    // or the flip, so a second holds more passes and every timer still counts passes; half speed
    // shows every pass at half the frames a second. A paused pass is always shown: no rules pass
    // is there to group.
    const SpeedKind& speed = speed_kind(play.speed);
    play.unshown = play.paused ? 0 : (play.unshown + 1) % speed.passes_per_frame;
    if (play.unshown != 0) return PassEnd::next;
    frame_clock().tick(speed.frames_per_second);
    show_frame(surface);
    if (play.save_due) {
        play.save_due = false;
        std::string error;
        save_as_play_goes(&error);
        keep_records();
    }
    rest_if_still(play, wave_ran);
    return PassEnd::next;
}

Outcome gameplay(SDL_Surface* surface) {
    record_touched = true;
    Play play;
    std::string why;
    if (!enter_play(surface, play, &why)) {
        menu_message = "Cannot start play: " + why;  // a start from the desktop has no terminal
        return Outcome::back;
    }
    frame_clock().start();
    for (;;) {
        if (game_over()) break;
        const PassEnd end = play_pass(surface, play);
        if (end == PassEnd::leave) {
            std::string error;
            if (!play.stopped_by.empty()) menu_message = "Cannot play on: " + play.stopped_by;
            if (!save_as_play_goes(&error)) menu_message = "Cannot save: " + error;
            keep_records();
            return Outcome::back;
        }
        if (end == PassEnd::quit) {
            keep_records();
            return Outcome::quit;
        }
    }
    if (play.save_due) {  // a wave closed in a fast-forward pass that was never shown
        std::string error;
        save_as_play_goes(&error);
    }
    keep_records();
    play_sound(data.core <= 0 ? Sound::game_lost : Sound::game_won);
    // The record stays as it ended, so "new" and "endless" lead straight back to the credits.
    menu_message = std::string(data.core <= 0 ? "Game over" : "Campaign finished") +
                   ": start the program again for a new campaign";
    return credits(surface);
}
