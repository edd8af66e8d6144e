// P: time stands in play. Nothing of the rules advances while paused and play resumes exactly
// where it stood; the board is still drawn, a "paused" mark shows where "2x" does, a wave cannot
// be started, the messages' seconds hold, and building goes on.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/gameplay.h"
#include "rules/config.h"
#include "rules/level_map.h"
#include "rules/placement.h"
#include "rules/waves.h"
#include "view/frame_cache.h"
#include "view/layout.h"
#include "view/panel.h"
#include "platform/random.h"
#include "gfx/text.h"
#include "pictures.h"
#include "shell_checks.h"
#include "screen_test.h"
#include "test_support.h"

namespace {

// Everything the rules' timers and draws work on.
struct RulesState {
    int64_t score, money, core, wave, level;
    bool wave_active;
    size_t queued;
    std::vector<std::vector<int64_t>> enemies;  // x, y, health, last_action
    std::vector<std::vector<int64_t>> towers;   // x, y, level, last_action
    bool operator==(const RulesState& o) const {
        return score == o.score && money == o.money && core == o.core && wave == o.wave && level == o.level &&
               wave_active == o.wave_active && queued == o.queued && enemies == o.enemies && towers == o.towers;
    }
};

RulesState rules_state() {
    RulesState s{data.score, data.money, data.core, data.wave, data.level, wave_active, enemies.size(), {}, {}};
    for (const auto& e : active_enemies) s.enemies.push_back({e->x, e->y, e->health, e->last_action});
    for (const Tower& t : data.towers) s.towers.push_back({t.x, t.y, t.level, t.last_action});
    return s;
}

// The fast-forward mark's strip: the free margin left of the board, at the bottom line.
SDL_Rect mark_strip() { return SDL_Rect{0, 790 - line_height(), 196, line_height()}; }

class PauseTest : public ScreenTest {
protected:
    // A game with four towers by the road and its first wave started, from seed 5.
    void start_game(Play& play) {
        reset_state();
        clear_events();
        scope.reset();  // the old scope puts its random back before the new one comes in
        random = std::make_unique<SeededRandom>(5);
        scope = std::make_unique<RandomScope>(*random);
        ASSERT_TRUE(enter_play(surface, play));
        data.money = 200;
        for (const int64_t column : {2, 3, 5, 6}) push_click(tile_middle({column, 1}));  // floor of fixture map 1
        push_key(SDLK_SPACE);
    }
    // Passes until the rules have stepped `steps` times (a paused pass does not step); the next
    // wave is started at once whenever one closes.
    void run_steps(Play& play, int steps) {
        for (int done = 0; done < steps;) {
            if (!play.paused) ++done;
            if (!wave_active && !play.paused) push_key(SDLK_SPACE);
            ASSERT_EQ(play_pass(surface, play), PassEnd::next);
        }
    }

    std::unique_ptr<SeededRandom> random;
    std::unique_ptr<RandomScope> scope;
};

// A wave paused mid-way stands for many passes: not one number of the rules moves, and every
// paused frame is the same picture. Resumed, it plays on exactly as the same seed unpaused.
TEST_F(PauseTest, APausedWaveStandsAndResumesExactly) {
    const int before = 150, after = 900;
    Play unpaused;
    start_game(unpaused);
    run_steps(unpaused, before + after);
    const RulesState straight = rules_state();

    Play play;
    start_game(play);
    run_steps(play, before);
    push_key(SDLK_p);
    ASSERT_EQ(play_pass(surface, play), PassEnd::next);  // this pass steps, then handles P
    ASSERT_TRUE(play.paused);
    ASSERT_TRUE(wave_active);
    ASSERT_FALSE(active_enemies.empty()) << "the pause should fall within a wave";
    const RulesState held = rules_state();
    ASSERT_EQ(play_pass(surface, play), PassEnd::next);
    const std::vector<Uint8> paused_frame = pixels_of(surface);
    for (int pass = 0; pass < 600; ++pass) {
        ASSERT_EQ(play_pass(surface, play), PassEnd::next);
        ASSERT_TRUE(rules_state() == held) << "the rules moved at paused pass " << pass;
    }
    EXPECT_TRUE(pixels_of(surface) == paused_frame) << "the paused board moved";
    push_key(SDLK_p);
    ASSERT_EQ(play_pass(surface, play), PassEnd::next);
    ASSERT_FALSE(play.paused);
    run_steps(play, after - 1);  // the pass that handled P to resume did not step: one is owed
    EXPECT_TRUE(rules_state() == straight) << "the paused game went on differently";
    EXPECT_GE(straight.wave, 2) << "a wave closed on the way";
}

// The board is drawn while paused: the enemies where the state has them, as a frame of the
// cache and the report would draw them.
TEST_F(PauseTest, ThePausedBoardShowsTheEnemiesAndTheMark) {
    Play play;
    start_game(play);
    run_steps(play, 120);
    ASSERT_FALSE(active_enemies.empty());
    EXPECT_EQ(count_ink(surface, mark_strip()), 0) << "a mark before any pause";
    push_key(SDLK_p);
    ASSERT_EQ(play_pass(surface, play), PassEnd::next);
    ASSERT_EQ(play_pass(surface, play), PassEnd::next);
    EXPECT_GT(count_ink(surface, mark_strip()), 20) << "no \"paused\" mark";

    // Each living enemy's tile holds its image: the tile differs from the same frame without enemies.
    const SurfacePtr bare = make_surface(surface->w, surface->h, surface->format->format);
    FrameCache cache;
    draw_frame(bare.get(), play.assets, play.layout, cache);
    int drawn = 0;
    for (const auto& e : active_enemies) {
        if (e->dead()) continue;
        const SDL_Point at = tile_middle(e->pos());
        drawn += same_color(read_pixel(surface, at.x, at.y), read_pixel(bare.get(), at.x, at.y)) ? 0 : 1;
    }
    EXPECT_GT(drawn, 0) << "the paused board lost its enemies";

    // The frame after the resume has no mark left over.
    push_key(SDLK_p);
    ASSERT_EQ(play_pass(surface, play), PassEnd::next);
    ASSERT_EQ(play_pass(surface, play), PassEnd::next);
    EXPECT_EQ(count_ink(surface, mark_strip()), 0) << "the mark stayed after the pause";
}

// Space and the wave button are refused while paused, with the reason in the panel; building
// goes on; the resume lets the reason go and the wave starts at the next Space.
TEST_F(PauseTest, AWaveCannotStartWhilePausedButTowersCanBeBuilt) {
    for (const bool button : {false, true}) {
        SCOPED_TRACE(button ? "the wave button" : "Space");
        reset_state();
        clear_events();
        Play play;
        ASSERT_TRUE(enter_play(surface, play));
        data.money = 200;
        push_key(SDLK_p);
        ASSERT_EQ(play_pass(surface, play), PassEnd::next);
        push_click(tile_middle({2, 1}));  // floor; a build that goes through clears any reason
        if (button) {
            push_click(play.layout.wave_button_clicks.middle());
        } else {
            push_key(SDLK_SPACE);
        }
        ASSERT_EQ(play_pass(surface, play), PassEnd::next);
        EXPECT_FALSE(wave_active) << "a wave started while paused";
        EXPECT_EQ(play.cache.refusal.why, Refusal::Why::paused);
        EXPECT_EQ(data.towers.size(), 1u) << "building is open while paused";
        for (int pass = 0; pass < 400; ++pass) ASSERT_EQ(play_pass(surface, play), PassEnd::next);
        EXPECT_EQ(play.cache.refusal.why, Refusal::Why::paused) << "the reason ran out while paused";

        push_key(SDLK_p);
        ASSERT_EQ(play_pass(surface, play), PassEnd::next);
        EXPECT_EQ(play.cache.refusal.why, Refusal::Why::none) << "the resume should let the reason go";
        push_key(SDLK_SPACE);
        ASSERT_EQ(play_pass(surface, play), PassEnd::next);
        EXPECT_TRUE(wave_active);
    }
}

// A message shown when the pause begins keeps the seconds it had left: 3 s of refusal, 1 s
// gone, then a long pause, then 2 s more.
TEST_F(PauseTest, MessagesHoldTheirSecondsWhilePaused) {
    Play play;
    ASSERT_TRUE(enter_play(surface, play));
    data.money = 0;
    push_click(tile_middle({2, 1}));  // floor  // no money: refused
    ASSERT_EQ(play_pass(surface, play), PassEnd::next);
    ASSERT_EQ(play.cache.refusal.why, Refusal::Why::money);
    for (int pass = 0; pass < 60; ++pass) ASSERT_EQ(play_pass(surface, play), PassEnd::next);
    push_key(SDLK_p);
    for (int pass = 0; pass < 60 * 20; ++pass) ASSERT_EQ(play_pass(surface, play), PassEnd::next);
    EXPECT_EQ(play.cache.refusal.why, Refusal::Why::money) << "the reason ran out while paused";
    push_key(SDLK_p);
    for (int pass = 0; pass < 100; ++pass) ASSERT_EQ(play_pass(surface, play), PassEnd::next);
    EXPECT_EQ(play.cache.refusal.why, Refusal::Why::money) << "the reason lost its seconds to the pause";
    for (int pass = 0; pass < 30; ++pass) ASSERT_EQ(play_pass(surface, play), PassEnd::next);
    EXPECT_EQ(play.cache.refusal.why, Refusal::Why::none) << "the reason outlived its seconds";
}

// Leaving the board ends the pause: the next entry plays.
TEST_F(PauseTest, LeavingTheBoardEndsThePause) {
    std::vector<bool> paused_at_tick;
    clock.on_tick = [&](int tick) {
        if (tick == 1) push_key(SDLK_p);
        if (tick == 3) push_key(SDLK_ESCAPE);
    };
    EXPECT_EQ(gameplay(surface), Outcome::back);
    clock.ticks = 0;
    clock.on_tick = [&](int tick) {
        paused_at_tick.push_back(count_ink(surface, mark_strip()) > 0);
        if (tick == 2) push_key(SDLK_ESCAPE);
    };
    EXPECT_EQ(gameplay(surface), Outcome::back);
    EXPECT_EQ(paused_at_tick, (std::vector<bool>{false, false}));
}

}  // namespace
