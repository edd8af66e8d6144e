// Every effect fires on its event, recorded through the sound seam rather than heard: clicks on
// the board and the wave button, shots and kills, an enemy at the exit, a new level, the end of a
// game, and the main menu. Hundreds of towers firing at once still ask for one shot, and a big
// wave starts the shot sound a few times a second, not every frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "app/main_menu.h"
#include "shell_checks.h"
#include "sound_recorder.h"
#include "units_fixture.h"

using namespace units;

namespace {

using Sounds = std::vector<Sound>;

class SoundEventsTest : public ScreenTest {
protected:
    SoundRecorder recorder;
};

struct ClickCase {
    const char* name;
    void (*prepare)();
    int x, y;  // 0, 0: the wave button
    Sounds sounds;
};

void rich() { data.money = 1000; }
void poor() { data.money = 5; }
void white_tower_poor() {
    data.towers.emplace_back(Pos{3, 3}, "white");
    data.money = 5;
}
void white_tower_rich() {
    data.towers.emplace_back(Pos{3, 3}, "white");
    data.money = 1000;
}
void red_tower_at_top() {
    data.towers.emplace_back(Pos{3, 3}, "red");
    data.towers.back().level = 2;
    data.money = 1000;
}
void wall_under_click() {
    game_map = make_map({"####", "####", "####", "####"});
    data.money = 1000;
}
void wave_running() { wave_active = true; }

// A board click says what came of it: built, upgraded, or refused for any reason; other clicks
// sound only when they start a wave.
TEST_F(SoundEventsTest, EachClickSoundsWhatCameOfIt) {
    const ClickCase cases[] = {
        {"tower built", rich, click_x(3), click_y(3), {Sound::tower_built}},
        {"no money to build", poor, click_x(3), click_y(3), {Sound::refused}},
        {"not a floor tile", wall_under_click, click_x(3), click_y(3), {Sound::refused}},
        {"a tile the map does not have", rich, click_x(12), click_y(3), {Sound::refused}},
        {"upgrade", white_tower_rich, click_x(3), click_y(3), {Sound::upgrade}},
        {"no money to upgrade", white_tower_poor, click_x(3), click_y(3), {Sound::refused}},
        {"tower at its top level", red_tower_at_top, click_x(3), click_y(3), {Sound::refused}},
        {"wave button", rich, 0, 0, {Sound::wave_start}},
        {"wave button while a wave runs", wave_running, 0, 0, {}},
        {"selector", rich, play_layout().selector_clicks.middle().x, play_layout().selector_clicks.middle().y, {}},
        {"outside every region", rich, 100, 300, {}},
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(c.name);
        reset_state();
        game_map = floor_map(10, 10);
        c.prepare();
        recorder.take();
        if (c.x == 0) {
            issue_command(500, 790 - line_height() / 2);
        } else {
            issue_command(c.x, c.y);
        }
        EXPECT_EQ(recorder.take(), c.sounds);
    }
}

struct ShotCase {
    const char* name;
    int64_t health;
    int64_t counter;  // the tower's last_action
    Sounds sounds;
};

// A tower sounds when it fires, not while it waits; a shot that kills adds the kill.
TEST_F(SoundEventsTest, ShotsAndKillsSoundWhenTheyHappen) {
    const ShotCase cases[] = {
        {"shot", 50, game_speed, {Sound::shot}},
        {"shot that kills", 1, game_speed, {Sound::shot, Sound::kill}},
        {"counter not full", 1, game_speed - 1, {}},
    };
    for (const ShotCase& c : cases) {
        SCOPED_TRACE(c.name);
        reset_state();
        game_map = floor_map(10, 10);
        data.towers.emplace_back(Pos{4, 4}, "white");
        data.towers.back().last_action = c.counter;
        active_enemies.push_back(std::make_shared<Enemy>(Pos{4, 5}, "a", 0, c.health));
        recorder.take();
        fire_and_draw(offscreen().get());
        EXPECT_EQ(recorder.take(), c.sounds);
    }
}

// 361 towers on a 19 x 19 block, each beside enemies: all of them fire in the same frame, and
// the game asks for one shot and one kill, not hundreds.
TEST_F(SoundEventsTest, ThreeHundredSixtyOneTowersFiringAskForOneShot) {
    game_map = floor_map(20, 20);
    for (int64_t row = 0; row < 19; ++row) {
        for (int64_t column = 0; column < 19; ++column) {
            data.towers.emplace_back(Pos{column, row}, "white");
            data.towers.back().last_action = game_speed;
        }
    }
    for (int64_t row = 0; row < 20; ++row) {
        for (int64_t column = 0; column < 20; ++column) {
            active_enemies.push_back(std::make_shared<Enemy>(Pos{column, row}, "a", 0, column == 19 ? 1 : 1000000));
        }
    }
    const SurfacePtr frame = offscreen();
    for (int pass = 1; pass <= 2 * (game_speed + 1); ++pass) {
        SCOPED_TRACE("pass " + std::to_string(pass));
        fire_and_draw(frame.get());
        const bool volley = pass % (game_speed + 1) == 1;  // every tower fires together
        if (volley) {
            for (const Tower& t : data.towers) ASSERT_EQ(t.last_action, 0) << "a tower did not fire";
        }
        const Sounds expected = pass == 1 ? Sounds{Sound::shot, Sound::kill} : volley ? Sounds{Sound::shot} : Sounds{};
        EXPECT_EQ(recorder.take(), expected);
    }
}

struct PlayCase {
    const char* name;
    Mode mode;
    int64_t level;
    int64_t core;
    void (*at_tick_1)();
    Sounds sounds;  // in the order played
};

void close_the_tenth_wave() { data.wave = 11; }
void one_enemy_at_the_exit_step() {
    // An enemy one step before the exit of fixture map 10, its counter full: it arrives in this pass.
    const Pos exit = *game_map->exit;
    for (const Pos& from : {Pos{exit.x - 1, exit.y}, Pos{exit.x + 1, exit.y}, Pos{exit.x, exit.y - 1},
                            Pos{exit.x, exit.y + 1}}) {
        if (!game_map->has_cell(from.x, from.y)) continue;
        if (step_from(*game_map, from) == exit) {
            active_enemies.push_back(std::make_shared<Enemy>(from, "a", 3 * game_speed, 5));
            active_enemies.push_back(std::make_shared<Enemy>(from, "a", 3 * game_speed, 5));
            wave_active = true;
            return;
        }
    }
    FAIL() << "no path cell leads to the exit";
}
void nothing() {}

// Through the real loop: a new level, one warning however many enemies reach the exit in the
// same pass, and the end of a game as its credits appear (the credits from the menu are silent).
TEST_F(SoundEventsTest, TheLoopSoundsLevelsExitsAndTheEndOfAGame) {
    const PlayCase cases[] = {
        {"a new level", Mode::campaign, 1, 30, close_the_tenth_wave, {Sound::new_level}},
        {"two enemies reach the exit", Mode::campaign, 10, 30, one_enemy_at_the_exit_step, {Sound::exit_reached}},
        {"lost", Mode::campaign, 2, 0, nothing, {Sound::game_lost}},
        {"lost in endless play", Mode::endless, 12, -1, nothing, {Sound::game_lost}},
        {"the campaign won", Mode::campaign, 10, 30, close_the_tenth_wave, {Sound::game_won}},
    };
    for (const PlayCase& c : cases) {
        SCOPED_TRACE(c.name);
        reset_state();
        clear_events();
        mode = c.mode;
        data.level = c.level;
        data.core = c.core;
        clock.ticks = 0;
        clock.on_tick = [&](int tick) {
            if (tick == 1) {
                recorder.take();
                c.at_tick_1();
            }
            if (tick == 3) push_key(SDLK_ESCAPE);
        };
        recorder.take();
        EXPECT_EQ(gameplay(surface), Outcome::back);
        EXPECT_EQ(recorder.take(), c.sounds);
        clear_events();
    }
    EXPECT_EQ(credits(surface), Outcome::back);
    EXPECT_TRUE(recorder.played.empty()) << "the credits from the menu play no end of a game";
}

// A big wave through the real loop: a tower beside every road cell, their counters spread so
// that some tower fires in nearly every pass, and a tough enemy on every road cell. The shot
// sound starts at most every shot_gap passes, at most 8 times in any 60 passes (a second), and
// still at least 7 times: the cap thins the shots out, it does not silence them.
void crowd_the_road() {
    data.core = 1000;  // the enemies that reach the exit must not end the game
    std::vector<Pos> road;
    for (Pos p = *game_map->entrance; p != *game_map->exit; p = step_from(*game_map, p)) road.push_back(p);
    int64_t phase = 0;
    for (int64_t row = 0; row < static_cast<int64_t>(game_map->raw.size()); ++row) {
        for (int64_t column = 0; game_map->has_cell(column, row); ++column) {
            const Pos cell{column, row};
            const bool beside = std::any_of(road.begin(), road.end(), [&](Pos p) {
                return std::abs(p.x - column) <= 1 && std::abs(p.y - row) <= 1;
            });
            if (game_map->at(cell) != Tile::floor || !beside) continue;
            data.towers.emplace_back(cell, "white");
            data.towers.back().last_action = phase++ % (game_speed + 1);
        }
    }
    for (const Pos& p : road) active_enemies.push_back(std::make_shared<Enemy>(p, "a", 0, 1000000000));
    wave_active = true;
}

TEST_F(SoundEventsTest, ABigWaveStartsTheShotSoundAtMostEightTimesASecond) {
    constexpr int first = 2, last = 601;  // the passes measured, after the one that sets up
    std::vector<int> shot_passes;
    clock.on_tick = [&](int tick) {
        if (tick == 1) {
            recorder.take();
            crowd_the_road();
            return;
        }
        for (Sound sound : recorder.take())
            if (sound == Sound::shot) shot_passes.push_back(tick);
        if (tick == last) push_key(SDLK_ESCAPE);
    };
    gameplay(surface);
    ASSERT_GE(clock.ticks, last);
    ASSERT_FALSE(shot_passes.empty());
    for (size_t i = 1; i < shot_passes.size(); ++i)
        EXPECT_GE(shot_passes[i] - shot_passes[i - 1], shot_gap) << "at pass " << shot_passes[i];
    for (int start = first; start + 60 <= last + 1; ++start) {
        const auto in_window = std::count_if(shot_passes.begin(), shot_passes.end(),
                                             [&](int pass) { return pass >= start && pass < start + 60; });
        EXPECT_LE(in_window, 8) << "passes " << start << " to " << start + 59;
        EXPECT_GE(in_window, 7) << "passes " << start << " to " << start + 59;
    }
}

// The menu's arrow ticks as it moves and the chosen entry answers before its action runs; M
// silences the menu and brings its sound back.
TEST_F(SoundEventsTest, TheMenuSoundsMovesAndChoices) {
    MainMenu menu(surface);
    const struct {
        SDL_Keycode key;
        bool repeat;
        Sounds sounds;
    } steps[] = {
        {SDLK_DOWN, false, {Sound::menu_move}},
        {SDLK_UP, false, {Sound::menu_move}},
        {SDLK_UP, true, {}},  // held: ignored
        {SDLK_a, false, {}},
        {SDLK_m, false, {}},  // sound off
        {SDLK_DOWN, false, {}},
        {SDLK_m, false, {}},  // and on again
        {SDLK_DOWN, false, {Sound::menu_move}},
        {SDLK_DOWN, false, {Sound::menu_move}},  // on "credits"
        {SDLK_RETURN, false, {Sound::menu_choose}},
    };
    for (const auto& step : steps) {
        push_key(step.key, step.repeat);
        EXPECT_EQ(menu.pass(), Outcome::back);
        EXPECT_EQ(recorder.take(), step.sounds) << SDL_GetKeyName(step.key);
    }
    EXPECT_EQ(menu.selected(), 3);
    EXPECT_EQ(clock.pauses.size(), 1u) << "the credits ran after their sound";
}

}  // namespace
