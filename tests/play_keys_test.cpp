// The keys of play beside the clicks and Escape: 1 to 4 pick a tower kind, Space starts the next
// wave, M turns sound off and on, F doubles the passes of the rules. Each is handled in the event
// step of a pass, where the clicks are; a key and its click give the same frames; fast-forward
// runs the same game in half the frames; a frame with no new key used is the frame of before.
#include <gtest/gtest.h>

#include <memory>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/colors.h"
#include "rules/config.h"
#include "app/commands.h"
#include "app/credits.h"
#include "app/gameplay.h"
#include "app/input.h"
#include "app/menu_actions.h"
#include "app/save_file.h"
#include "app/settings.h"
#include "rules/level_map.h"
#include "rules/placement.h"
#include "rules/save_format.h"
#include "rules/waves.h"
#include "view/assets.h"
#include "view/board.h"
#include "view/frame_cache.h"
#include "gfx/text.h"
#include "platform/random.h"
#include "shell_checks.h"
#include "sound_recorder.h"
#include "pictures.h"
#include "test_support.h"

namespace {

using Sounds = std::vector<Sound>;

struct Ev {
    enum Kind { key, held, click_selector, click_wave } kind;
    SDL_Keycode sym = SDLK_UNKNOWN;
};

Ev key(SDL_Keycode sym) { return {Ev::key, sym}; }
Ev held(SDL_Keycode sym) { return {Ev::held, sym}; }  // a repeat of a key held down
const Ev selector_click{Ev::click_selector};
const Ev wave_click{Ev::click_wave};

void push(const Ev& e) {
    switch (e.kind) {
        case Ev::key: push_key(e.sym); break;
        case Ev::held: push_key(e.sym, true); break;
        case Ev::click_selector: push_click(play_layout().selector_clicks.middle()); break;
        case Ev::click_wave: push_click(play_layout().wave_button_clicks.middle()); break;
    }
}

size_t frame_hash(SDL_Surface* s) {
    const std::vector<Uint8> bytes = pixels_of(s);
    return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

class PlayKeysTest : public PlayScreenTest {
protected:
    SoundRecorder recorder;
};

struct KeyCase {
    const char* name;
    const char* tower_type_before;
    bool wave_running;
    std::vector<Ev> events;  // one batch, handled by one pass
    const char* tower_type;
    bool wave_active;
    bool sound_on;
    Speed speed;
    bool left;
    Sounds sounds;
};

// Each key does its one thing, in batch order with the clicks; held keys do nothing; Escape
// still ends the batch and play, whatever key came before or after it.
TEST_F(PlayKeysTest, EachKeyDoesItsOneThingWhereTheClicksAreHandled) {
    const Sounds none{};
    const Sounds wave{Sound::wave_start};
    const KeyCase cases[] = {
        {"1 selects white", "green", false, {key(SDLK_1)}, "white", false, true, Speed::normal, false, none},
        {"2 selects red", "white", false, {key(SDLK_2)}, "red", false, true, Speed::normal, false, none},
        {"3 selects blue", "white", false, {key(SDLK_3)}, "blue", false, true, Speed::normal, false, none},
        {"4 selects green", "white", false, {key(SDLK_4)}, "green", false, true, Speed::normal, false, none},
        {"keypad 3 selects blue", "white", false, {key(SDLK_KP_3)}, "blue", false, true, Speed::normal, false, none},
        {"a kind already selected stays", "red", false, {key(SDLK_2)}, "red", false, true, Speed::normal, false, none},
        {"the key after the last kind's is no kind", "red", false, {key(tower_kinds[tower_kind_count - 1].key + 1)}, "red", false, true, Speed::normal, false, none},
        {"held 3 does nothing", "white", false, {held(SDLK_3)}, "white", false, true, Speed::normal, false, none},
        {"click, then 1", "white", false, {selector_click, key(SDLK_1)}, "white", false, true, Speed::normal, false, none},
        {"1, then click", "green", false, {key(SDLK_1), selector_click}, "red", false, true, Speed::normal, false, none},
        {"space starts a wave", "white", false, {key(SDLK_SPACE)}, "white", true, true, Speed::normal, false, wave},
        {"space while a wave runs", "white", true, {key(SDLK_SPACE)}, "white", true, true, Speed::normal, false, none},
        {"space after the wave button", "white", false, {wave_click, key(SDLK_SPACE)}, "white", true, true, Speed::normal,
         false, wave},
        {"held space does nothing", "white", false, {held(SDLK_SPACE)}, "white", false, true, Speed::normal, false, none},
        {"m turns sound off", "white", false, {key(SDLK_m)}, "white", false, false, Speed::normal, false, none},
        {"m twice turns it on again", "white", false, {key(SDLK_m), key(SDLK_m)}, "white", false, true, Speed::normal,
         false, none},
        {"sound off before space: silent", "white", false, {key(SDLK_m), key(SDLK_SPACE)}, "white", true, false,
         Speed::normal, false, none},
        {"held m does nothing", "white", false, {held(SDLK_m)}, "white", false, true, Speed::normal, false, none},
        {"f: 2x", "white", false, {key(SDLK_f)}, "white", false, true, Speed::double_speed, false, none},
        {"f twice: 3x", "white", false, {key(SDLK_f), key(SDLK_f)}, "white", false, true, Speed::triple_speed, false, none},
        {"f three times: 1x again", "white", false, {key(SDLK_f), key(SDLK_f), key(SDLK_f)}, "white", false, true,
         Speed::normal, false, none},
        {"s halves the speed", "white", false, {key(SDLK_s)}, "white", false, true, Speed::half, false, none},
        {"s twice: 1x again", "white", false, {key(SDLK_s), key(SDLK_s)}, "white", false, true, Speed::normal, false,
         none},
        {"f from half speed: 1x", "white", false, {key(SDLK_s), key(SDLK_f)}, "white", false, true, Speed::normal,
         false, none},
        {"s from 3x: half", "white", false, {key(SDLK_f), key(SDLK_f), key(SDLK_s)}, "white", false, true,
         Speed::half, false, none},
        {"held s does nothing", "white", false, {held(SDLK_s)}, "white", false, true, Speed::normal, false, none},
        {"held f does nothing", "white", false, {held(SDLK_f)}, "white", false, true, Speed::normal, false, none},
        {"other keys do nothing", "white", false, {key(SDLK_a), key(SDLK_RETURN), key(SDLK_0)}, "white", false, true,
         Speed::normal, false, none},
        {"2, escape, 3", "white", false, {key(SDLK_2), key(SDLK_ESCAPE), key(SDLK_3)}, "red", false, true, Speed::normal,
         true, none},
        {"escape, space", "white", false, {key(SDLK_ESCAPE), key(SDLK_SPACE)}, "white", false, true, Speed::normal, true,
         none},
        {"space, escape", "white", false, {key(SDLK_SPACE), key(SDLK_ESCAPE)}, "white", true, true, Speed::normal, true,
         wave},
        {"escape, m", "white", false, {key(SDLK_ESCAPE), key(SDLK_m)}, "white", false, true, Speed::normal, true, none},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        reset_state();
        clear_events();
        tower_type = c.tower_type_before;
        auto play = enter();
        if (c.wave_running) {
            wave_active = true;
            // A living enemy keeps the wave open through the pass's wave close.
            active_enemies.push_back(std::make_shared<Enemy>(*game_map->entrance, "a", 1, 1000));
        }
        recorder.take();
        for (const Ev& e : c.events) push(e);
        const PassEnd end = play_pass(surface, *play);
        EXPECT_EQ(end == PassEnd::leave, c.left);
        EXPECT_EQ(tower_type, c.tower_type);
        EXPECT_EQ(wave_active, c.wave_active);
        EXPECT_EQ(sound_on, c.sound_on);
        EXPECT_EQ(play->speed, c.speed);
        EXPECT_EQ(recorder.take(), c.sounds);
    }
}

// What a player sees and what the game does, frame by frame, as each frame's batch is handled.
struct FrameRun {
    std::vector<uint64_t> frames;
    std::vector<std::string> kinds;
    std::vector<int64_t> scores;
    std::vector<size_t> enemies;
};

FrameRun play_frames(int frames, const std::function<void(int tick)>& input, ScriptedClock& clock) {
    reset_state();
    clear_events();
    SeededRandom random(12);
    RandomScope scope(random);
    FrameRun run;
    clock.ticks = 0;
    clock.on_tick = [&](int tick) {
        run.frames.push_back(frame_hash(test_surface()));
        run.kinds.push_back(tower_type);
        run.scores.push_back(data.score);
        run.enemies.push_back(active_enemies.size());
        if (tick == frames) {
            push_key(SDLK_ESCAPE);
        } else {
            input(tick);
        }
    };
    EXPECT_EQ(gameplay(test_surface()), Outcome::back);
    return run;
}

void expect_same_runs(const FrameRun& a, const FrameRun& b) {
    EXPECT_EQ(a.kinds, b.kinds);
    EXPECT_EQ(a.scores, b.scores);
    EXPECT_EQ(a.enemies, b.enemies);
    EXPECT_TRUE(a.frames == b.frames) << "the frames differ";
}

// A key goes the way of its click, at the same point of the frame: the same frames follow.
TEST_F(PlayKeysTest, AKeyAndItsClickGiveTheSameFrames) {
    const auto place_towers = [](int tick) {
        if (tick == 1) {
            push_click(tile_middle({1, 1}));  // column 1, row 1 of fixture map 1
            push_click(tile_middle({2, 1}));
        }
    };
    const FrameRun clicks = play_frames(
        12, [&](int tick) {
            place_towers(tick);
            if (tick >= 2 && tick <= 6) push(selector_click);
        },
        clock);
    const FrameRun keys = play_frames(
        12, [&](int tick) {
            place_towers(tick);
            if (tick >= 2 && tick <= 6) push_key(tower_kinds[static_cast<size_t>(tick - 1) % tower_kind_count].key);  // the kind the click selects
        },
        clock);
    expect_same_runs(clicks, keys);
    EXPECT_EQ(keys.kinds[1], "white") << "the frame of a key shows the kind from before it";
    EXPECT_EQ(keys.kinds[2], "red");

    const FrameRun button = play_frames(200, [&](int tick) { if (tick == 2) push(wave_click); }, clock);
    const FrameRun space = play_frames(200, [&](int tick) { if (tick == 2) push_key(SDLK_SPACE); }, clock);
    expect_same_runs(button, space);
    EXPECT_GT(space.enemies.back(), 0u) << "the wave came in";
}

// The state the timers of the rules work on.
struct RulesState {
    int64_t score, money, core, wave, level;
    std::vector<std::vector<int64_t>> enemies;  // x, y, health, last_action
    std::vector<int64_t> tower_counters;
    bool operator==(const RulesState& o) const {
        return score == o.score && money == o.money && core == o.core && wave == o.wave && level == o.level &&
               enemies == o.enemies && tower_counters == o.tower_counters;
    }
};

RulesState rules_state() {
    RulesState s{data.score, data.money, data.core, data.wave, data.level, {}, {}};
    for (const auto& e : active_enemies) s.enemies.push_back({e->x, e->y, e->health, e->last_action});
    for (const Tower& t : data.towers) s.tower_counters.push_back(t.last_action);
    return s;
}

// Passes of the rules over the frame clock's seconds, and the state they leave.
struct Timed {
    int passes = 0;
    int frames = 0;
    uint64_t ms = 0;  // the clock's time they took
    RulesState state{};
};

Timed run_passes(SDL_Surface* surface, const std::vector<SDL_Keycode>& speed_keys, int passes, ScriptedClock& clock) {
    reset_state();
    clear_events();
    SeededRandom random(3);
    RandomScope scope(random);
    Play play;
    EXPECT_TRUE(enter_play(surface, play));
    clock.ticks = 0;
    clock.slow_sixtieths = 0;
    clock.on_tick = nullptr;
    data.money = 200;
    for (int64_t column = 1; column <= 4; ++column) push_click(tile_middle({column, 1}));  // row 1 of fixture map 1
    push_key(SDLK_SPACE);
    for (const SDL_Keycode key : speed_keys) push_key(key);
    Timed timed;
    for (; timed.passes < passes; ++timed.passes) {
        if (timed.passes > 0 && !wave_active) push_key(SDLK_SPACE);  // the next wave at once
        if (play_pass(surface, play) != PassEnd::next) break;
    }
    timed.frames = clock.ticks;
    timed.ms = clock.now_ms();
    timed.state = rules_state();
    return timed;
}

// Every speed: after as many passes, the very same game (no pass skipped or doubled as the
// timers see it), in its own share of frames and seconds of the frame clock.
TEST_F(PlayKeysTest, EverySpeedRunsTheSamePassesInItsOwnTime) {
    const int passes = 6 * 60 * 6;
    struct Case {
        const char* name;
        std::vector<SDL_Keycode> keys;
        int frames;
        uint64_t ms;
    };
    const Case cases[] = {
        {"1x", {}, passes, 36000},
        {"2x", {SDLK_f}, passes / 2, 18000},
        {"3x", {SDLK_f, SDLK_f}, passes / 3, 12000},
        {"half", {SDLK_s}, passes, 72000},
    };
    const Timed normal = run_passes(surface, {}, passes, clock);
    EXPECT_GE(normal.state.wave, 2) << "a wave ran and closed";
    EXPECT_GT(normal.state.score, 0) << "the towers fired";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Timed timed = run_passes(surface, c.keys, passes, clock);
        ASSERT_EQ(timed.passes, passes);
        EXPECT_EQ(timed.frames, c.frames);
        EXPECT_EQ(timed.ms, c.ms);
        EXPECT_TRUE(timed.state == normal.state) << "the rules saw the passes differently";
    }
}

// The frame of a pass before any new key is exactly the frame of before: the background and the
// HUD, nothing more. The marker of fast-forward shows only while it is on, on the free left
// margin, and covers nothing drawn there.
TEST_F(PlayKeysTest, AFrameWithoutNewKeysIsTheFrameOfBeforeAndTheMarkerCoversNothing) {
    auto play = enter();
    ASSERT_EQ(play_pass(surface, *play), PassEnd::next);
    const std::vector<Uint8> plain = pixels_of(surface);

    const SurfacePtr reference = make_surface(surface->w, surface->h, surface->format->format);
    FrameCache cache;
    draw_frame(reference.get(), play->assets, play->layout, cache);
    EXPECT_EQ(picture_difference(reference.get(), surface), "") << "a frame without new keys differs from the frame of before";

    push_key(SDLK_f);
    ASSERT_EQ(play_pass(surface, *play), PassEnd::next);  // handles F: the next frame shows it
    ASSERT_EQ(play_pass(surface, *play), PassEnd::next);
    int marked = 0;
    for (int y = 0; y < surface->h; ++y) {
        for (int x = 0; x < surface->w; ++x) {
            const SDL_Color fast = read_pixel(surface, x, y);
            const SDL_Color before = read_pixel(reference.get(), x, y);
            if (same_color(fast, before)) continue;
            ++marked;
            // The free margin: left of the board (x 196 on), below the HUD (y 9 + L), above the bottom.
            ASSERT_LT(x, 196) << "marker pixel at " << x << ", " << y;
            ASSERT_GE(y, 10 + line_height()) << "marker pixel at " << x << ", " << y;
            ASSERT_TRUE(same_color(before, colors::black)) << "the marker covers something at " << x << ", " << y;
        }
    }
    EXPECT_GT(marked, 20) << "no marker while fast-forward is on";

    // 3x, half speed: each its own mark in the same place; back at 1x none.
    std::vector<std::vector<Uint8>> marks{pixels_of(surface)};
    for (const SDL_Keycode key : {SDLK_f, SDLK_s, SDLK_s}) {
        push_key(key);
        for (int pass = 0; pass < 6; ++pass) ASSERT_EQ(play_pass(surface, *play), PassEnd::next);
        marks.push_back(pixels_of(surface));
    }
    EXPECT_FALSE(marks[1] == marks[0]) << "3x shows as 2x did";
    EXPECT_FALSE(marks[2] == marks[1]) << "half speed shows as 3x did";
    EXPECT_FALSE(marks[2] == plain) << "no mark at half speed";
    EXPECT_TRUE(marks[3] == plain) << "a mark stays back at 1x";
}

// Leaving play ends fast-forward: after Escape, and after a game that ended on the credits, the
// next entry runs at the normal pace, without the marker.
TEST_F(PlayKeysTest, LeavingPlayTurnsFastForwardOff) {
    const auto marker_ink = [&] { return count_ink(surface, SDL_Rect{0, 790 - line_height(), 196, line_height()}); };
    const struct {
        const char* name;
        bool f_before_entry;
        int f_at_tick;        // 0: none
        bool lose_at_tick_1;  // the game ends with the next end test
        int escape_at_tick;   // 0: none
        std::vector<bool> marker_at_tick;
    } entries[] = {
        {"F, then Escape", false, 1, false, 3, {false, true, true}},
        {"the entry after Escape", false, 0, false, 2, {false, false}},
        {"F from the first pass, then the game ends", true, 0, true, 0, {true}},
        {"the entry after the credits", false, 0, false, 2, {false, false}},
    };
    for (const auto& e : entries) {
        SCOPED_TRACE(e.name);
        clear_events();
        std::vector<bool> marker_at_tick;
        clock.ticks = 0;
        clock.pauses.clear();
        clock.on_tick = [&](int tick) {
            marker_at_tick.push_back(marker_ink() > 0);
            if (tick == e.f_at_tick) push_key(SDLK_f);
            if (tick == e.escape_at_tick) push_key(SDLK_ESCAPE);
            if (tick == 1 && e.lose_at_tick_1) data.core = 0;
        };
        data.core = 30;
        if (e.f_before_entry) push_key(SDLK_f);
        EXPECT_EQ(gameplay(surface), Outcome::back);
        EXPECT_EQ(marker_at_tick, e.marker_at_tick);
        EXPECT_EQ(clock.pauses.size(), e.lose_at_tick_1 ? 1u : 0u) << "credits shown";
    }
}

}  // namespace
