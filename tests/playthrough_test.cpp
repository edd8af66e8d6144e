// Whole games through the real gameplay loop on the dummy video driver: a clock that never waits,
// clicks as a player would make them, seeded draws. After every frame a ledger checks the record
// against the rules: 10 money per tower and the upgrade prices, 10 score per hit, 90 more and
// 1 money per kill, 1 core per enemy at the exit, and nothing else. There is no audio device: the
// game says so once when it opens the sound and then plays the whole game silently.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "rules/sound.h"
#include "gfx/text.h"
#include "shell_checks.h"
#include "units_fixture.h"
#include "upgrade_ladders.h"

using namespace units;

namespace {

// Money a tower has cost so far: the placement, then each upgrade at the price of its kind.
int64_t paid_for(const Tower& t) {
    int64_t paid = 10;
    const std::vector<int64_t>& prices = upgrade_ladder(t.type).prices;
    for (int64_t level = 2; level <= t.level; ++level) paid += prices.at(static_cast<size_t>(level - 2));
    return paid;
}

// Watches the record frame by frame and explains every change of it.
class Ledger {
public:
    void start() { remember(); }

    // After a frame: every change of score, money and core must come from shots, kills, exits
    // and purchases seen in that frame.
    void check_frame(int frame) {
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        int64_t shots = 0;
        for (size_t i = 0; i < counters_.size() && i < data.towers.size(); ++i) {
            if (counters_[i] == game_speed && data.towers[i].last_action == 0) ++shots;
        }
        int64_t paid = 0;
        for (const Tower& t : data.towers) paid += paid_for(t);
        paid -= paid_;

        int64_t kills_seen = 0, exits = 0;
        std::set<std::shared_ptr<Enemy>> watched = alive_;
        for (const auto& e : active_enemies) watched.insert(e);
        for (const auto& e : watched) {
            // A death counts once: in the frame after the enemy was last seen alive, or in the
            // frame in which it entered.
            const bool fresh = alive_.count(e) > 0 || seen_.count(e) == 0;
            seen_.insert(e);
            if (!e->dead() || !fresh) continue;
            if (exit_ && e->pos() == *exit_) {
                ++exits;
            } else {
                ++kills_seen;
            }
        }
        // An enemy shot in its spawn frame, in a wave that closed in that frame, never shows up
        // in the list between frames; the money tells of it.
        const bool wave_closed = data.wave != wave_ || data.level != level_;
        const int64_t kills = data.money - money_ + paid;
        EXPECT_GE(kills, kills_seen);
        EXPECT_LE(kills, kills_seen + (wave_closed ? 1 : 0));
        EXPECT_EQ(data.score - score_, 10 * shots + 90 * kills);
        EXPECT_EQ(data.core - core_, -exits);
        total_shots += shots;
        total_kills += kills;
        total_exits += exits;
        total_paid += paid;
        remember();
    }

    int64_t total_shots = 0, total_kills = 0, total_exits = 0, total_paid = 0;

private:
    void remember() {
        score_ = data.score;
        money_ = data.money;
        core_ = data.core;
        wave_ = data.wave;
        level_ = data.level;
        paid_ = 0;
        for (const Tower& t : data.towers) paid_ += paid_for(t);
        counters_.clear();
        for (const Tower& t : data.towers) counters_.push_back(t.last_action);
        alive_.clear();
        for (const auto& e : active_enemies) {
            if (!e->dead()) alive_.insert(e);
        }
        exit_ = game_map ? game_map->exit : std::nullopt;
    }

    int64_t score_ = 0, money_ = 0, core_ = 0, wave_ = 0, level_ = 0, paid_ = 0;
    std::vector<int64_t> counters_;
    std::set<std::shared_ptr<Enemy>> alive_;
    std::set<std::shared_ptr<Enemy>> seen_;
    std::optional<Pos> exit_;
};

class PlaythroughTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        clock.on_idle = [](int) { push_key(SDLK_SPACE); };  // the credits wait for a key
        if (const char* driver = std::getenv("SDL_AUDIODRIVER")) audio_driver = driver;
        set_env("SDL_AUDIODRIVER", "no-such-device");
        testing::internal::CaptureStderr();
        EXPECT_FALSE(open_audio());
    }
    // Everything is put back before anything is checked, so that a failed check leaves the next
    // test the environment, the events and the state it would have found anyway.
    void TearDown() override {
        std::istringstream err(testing::internal::GetCapturedStderr());
        const int playing = sounds_playing();
        close_audio();
        if (audio_driver) {
            set_env("SDL_AUDIODRIVER", audio_driver->c_str());
        } else {
            set_env("SDL_AUDIODRIVER", nullptr);
        }
        ScreenTest::TearDown();
        std::vector<std::string> lines;
        for (std::string line; std::getline(err, line);) {
            if (line.rfind("vorrel 28: ", 0) == 0) lines.push_back(line);
        }
        ASSERT_EQ(lines.size(), 1u) << "the game spoke about sound more than once";
        EXPECT_EQ(lines[0].rfind("vorrel 28: no sound, the game plays silently: ", 0), 0u) << lines[0];
        EXPECT_EQ(playing, 0);
    }

    std::optional<std::string> audio_driver;  // as the test found it

    static void click_tile(Pos tile) { push_click(click_x(tile.x), click_y(tile.y)); }
    static void click_wave_button() { push_click(play_layout().wave_button_clicks.middle()); }
    static void click_selector(int times) {
        for (int i = 0; i < times; ++i) push_click(play_layout().selector_clicks.middle());
    }

    SeededRandom random{28};
    RandomScope random_scope{random};
    Ledger ledger;
};

// Level 1 from its first wave to the change of level. The record comes with money enough for two
// blue towers at their highest level, which reach the entrance: killing the newest enemy there
// after its spawn frame ends the wave early, so that the ten waves take a few hundred frames.
TEST_F(PlaythroughTest, LevelOneFromTheFirstWaveToLevelTwo) {
    mode = Mode::campaign;
    const int64_t start_money = 1100;
    data.money = start_money;
    const Map map_2 = fixture_map(2);
    std::vector<std::pair<int64_t, int64_t>> waves_seen;  // (level, wave) as each change shows
    bool level_two_checked = false;
    clock.on_tick = [&](int tick) {
        if (tick == 1) {
            ledger.start();
            EXPECT_EQ(game_map->raw, fixture_map(1).raw);
            click_selector(2);  // white -> red -> blue
            for (Pos site : {Pos{2, 1}, Pos{2, 3}}) {
                click_tile(site);  // placed for 10, five squares from the entrance
                for (int i = 0; i < 4; ++i) click_tile(site);  // up to level 5: 25, 75, 150, 250
            }
            click_selector(3);  // blue -> green -> white -> red
            for (Pos site : {Pos{3, 1}, Pos{6, 1}, Pos{4, 3}, Pos{7, 3}}) click_tile(site);
            click_wave_button();
            return;
        }
        ledger.check_frame(tick);
        if (tick == 2) {
            ASSERT_EQ(data.towers.size(), 6u);
            for (size_t i : {0, 1}) {
                EXPECT_EQ(data.towers[i].type, "blue");
                EXPECT_EQ(data.towers[i].level, 5);
                EXPECT_EQ(data.towers[i].range, 5);
            }
            EXPECT_EQ(data.towers[2].type, "red");
            EXPECT_EQ(ledger.total_paid, 2 * (10 + 25 + 75 + 150 + 250) + 4 * 10);
            EXPECT_EQ(data.money, start_money - ledger.total_paid);
            EXPECT_TRUE(wave_active);
        }
        if (waves_seen.empty() || waves_seen.back() != std::pair{data.level, data.wave}) {
            waves_seen.emplace_back(data.level, data.wave);
        }
        if (data.level == 2) {
            EXPECT_EQ(data.wave, 1);
            EXPECT_FALSE(wave_active);
            EXPECT_EQ(game_map->raw, map_2.raw) << "the new level's map is loaded";
            EXPECT_TRUE(active_enemies.empty());
            level_two_checked = true;
            push_key(SDLK_ESCAPE);
            return;
        }
        if (!wave_active) click_wave_button();
        if (tick > 20000) push_key(SDLK_ESCAPE);  // far too long: the checks below say why
    };
    EXPECT_EQ(gameplay(surface), Outcome::back);

    EXPECT_TRUE(level_two_checked);
    std::vector<std::pair<int64_t, int64_t>> expected;
    for (int64_t w = 1; w <= 10; ++w) expected.emplace_back(1, w);
    expected.emplace_back(2, 1);
    EXPECT_EQ(waves_seen, expected);
    EXPECT_TRUE(clock.pauses.empty()) << "no credits after Escape";
    EXPECT_GT(ledger.total_kills, 10);
    EXPECT_EQ(data.core, 30 - ledger.total_exits);
    EXPECT_EQ(data.money, start_money - ledger.total_paid + ledger.total_kills);
    EXPECT_EQ(data.score, 10 * ledger.total_shots + 90 * ledger.total_kills);
    RecordProperty("frames", clock.ticks);
}

// A game lost on the short last map: one white tower hits what passes it, the rest walk out and
// take the core down one point each, and at 0 the game ends on the credits.
TEST_F(PlaythroughTest, ALostGameEndsOnTheCreditsWhenTheCoreReachesZero) {
    mode = Mode::campaign;
    data.level = 10;
    std::vector<int64_t> core_after_frame;  // the core as each frame left it
    clock.on_tick = [&](int tick) {
        if (tick == 1) {
            ledger.start();
            EXPECT_EQ(game_map->raw, fixture_map(10).raw);
            click_tile({17, 2});  // floor beside the path's third cell
            click_wave_button();
            return;
        }
        ledger.check_frame(tick);
        core_after_frame.push_back(data.core);
        if (!wave_active) click_wave_button();
        if (tick > 20000) push_key(SDLK_ESCAPE);
    };
    int frames_at_credits = -1;
    clock.on_pause = [&](uint32_t) { frames_at_credits = clock.ticks; };
    EXPECT_EQ(gameplay(surface), Outcome::back);

    ASSERT_EQ(clock.pauses.size(), 1u) << "the credits were shown";
    EXPECT_EQ(frames_at_credits, clock.ticks) << "no frame after the end";
    EXPECT_EQ(data.core, 0);
    EXPECT_EQ(ledger.total_exits, 30);
    EXPECT_EQ(data.level, 10);
    ASSERT_EQ(data.towers.size(), 1u);
    EXPECT_EQ(data.towers[0].type, "white");
    EXPECT_EQ(ledger.total_paid, 10);
    EXPECT_GT(ledger.total_shots, 0);
    EXPECT_EQ(data.money, 50 - 10 + ledger.total_kills);
    EXPECT_EQ(data.score, 10 * ledger.total_shots + 90 * ledger.total_kills);
    // The record is left as the game ended: the core at 0, counted down one enemy at a time.
    ASSERT_FALSE(core_after_frame.empty());
    EXPECT_EQ(core_after_frame.back(), 0);
    for (size_t i = 1; i < core_after_frame.size(); ++i) EXPECT_LE(core_after_frame[i - 1] - core_after_frame[i], 1) << i;
    RecordProperty("frames", clock.ticks);
}

}  // namespace
