// The gameplay loop run for real on a window surface, with injected events and a clock that
// does not wait: the end test, the event batch and Escape, and the pacing through the clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "colors.h"
#include "config.h"
#include "game.h"
#include "platform/font.h"
#include "shell_checks.h"
#include "test_support.h"

namespace {

// A clock that also keeps the cap it was asked for at every tick.
class CapClock : public ScriptedClock {
public:
    void tick(int fps) override {
        caps.push_back(fps);
        ScriptedClock::tick(fps);
    }
    std::vector<int> caps;
};

class GameplayLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_state();
        surface = test_surface();
        clear_events();
        // A screen that should have ended long ago ends here, and the test fails on its counts.
        clock.on_tick = [](int tick) {
            if (tick > 50) push_key(SDLK_ESCAPE);
        };
        clock.on_idle = [](int) { push_key(SDLK_a); };  // the credits return on a key
    }
    void TearDown() override { clear_events(); }

    // Middle of the tower-type selector square, 400 + L down from the top.
    static SDL_Point selector() { return {910, 400 + line_height() + 16}; }
    void click_selector() {
        const SDL_Point p = selector();
        push_click(p.x, p.y);
    }

    SandboxFolder sandbox{true};
    ExitGuard no_exit;
    CapClock clock;
    SDL_Surface* surface = nullptr;
};

const SDL_Color selector_colors[] = {colors::white, colors::purered, colors::pureblue, colors::puregreen};

struct BatchCase {
    const char* name;
    std::vector<const char*> events;  // "click" on the selector, "right" click there, "escape", "quit"
    const char* tower_type;
};

// Events are handled in queue order up to the Escape; whatever is behind it is dropped, even a
// close request, and the loop returns before the frame's clock tick.
TEST_F(GameplayLoopTest, EscapeEndsTheBatchButWhatCameBeforeItIsHandled) {
    const BatchCase cases[] = {
        {"click, escape, click", {"click", "escape", "click"}, "red"},
        {"escape, click", {"escape", "click"}, "white"},
        {"two clicks, escape", {"click", "click", "escape"}, "blue"},
        {"right click, escape", {"right", "escape"}, "white"},
        {"click, escape, close request", {"click", "escape", "quit"}, "red"},
    };
    for (const BatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        reset_state();
        clear_events();
        clock.ticks = 0;
        clock.pauses.clear();
        const SDL_Point p = selector();
        for (const std::string e : c.events) {
            if (e == "click") push_click(p.x, p.y);
            if (e == "right") push_click(p.x, p.y, SDL_BUTTON_RIGHT);
            if (e == "escape") push_key(SDLK_ESCAPE);
            if (e == "quit") push_quit();
        }
        gameplay(surface);
        EXPECT_EQ(tower_type, c.tower_type);
        EXPECT_EQ(clock.ticks, 0) << "Escape returns at once, before the frame's tick";
        EXPECT_TRUE(clock.pauses.empty()) << "Escape shows no credits";
        clear_events();
    }
}

struct EndCase {
    const char* name;
    const char* mode;
    int64_t level;
    int64_t core;
    void (*at_tick_1)();  // a change of the record made after the first frame
    int escape_at_tick;   // 0: no Escape, the end test has to end the loop
    int ticks;            // frames shown
    bool credits;
    bool map_loaded;
    int64_t level_after;
};

void nothing() {}
void lose_the_core() { data.core = 0; }
void drain_the_core() { data.core = -3; }
void close_the_tenth_wave() { data.wave = 11; }  // as the wave close leaves it after wave 10

// The end test comes first in a pass: a finished game shows no frame of play and goes to the
// credits; in the campaign a level above 10 ends the game, in endless play only the core does.
TEST_F(GameplayLoopTest, EndTestRunsBeforeAnyDrawing) {
    const EndCase cases[] = {
        {"campaign entered past level 10", "campaign", 11, 30, nothing, 0, 0, true, false, 11},
        {"entered with core 0", "campaign", 1, 0, nothing, 0, 0, true, true, 1},
        {"endless entered with core below 0", "endless", 4, -2, nothing, 0, 0, true, true, 4},
        {"endless past level 10 plays on", "endless", 11, 30, nothing, 1, 1, false, true, 11},
        {"campaign level 10 plays", "campaign", 10, 1, nothing, 1, 1, false, true, 10},
        {"core falls to 0 in play", "campaign", 1, 30, lose_the_core, 0, 1, true, true, 1},
        {"core falls below 0 in endless play", "endless", 2, 30, drain_the_core, 0, 1, true, true, 2},
        // The pass that raises the level past 10 still shows its frame; the next one ends.
        {"campaign after the tenth wave of level 10", "campaign", 10, 30, close_the_tenth_wave, 0, 2, true, true, 11},
        {"endless after the tenth wave of level 10", "endless", 10, 30, close_the_tenth_wave, 3, 3, false, true, 11},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        reset_state();
        clear_events();
        mode = c.mode;
        data.level = c.level;
        data.core = c.core;
        CapClock run_clock;
        std::vector<int> ticks_at_pause;
        bool hud_at_pause = false;
        run_clock.on_tick = [&](int tick) {
            if (tick == 1) c.at_tick_1();
            if (tick == c.escape_at_tick || tick > 50) push_key(SDLK_ESCAPE);
        };
        run_clock.on_pause = [&](uint32_t) {
            ticks_at_pause.push_back(run_clock.ticks);
            hud_at_pause = same_color(read_pixel(surface, 47, 12), colors::bgblue);
        };
        run_clock.on_idle = [](int) { push_key(SDLK_a); };

        gameplay(surface);

        EXPECT_EQ(run_clock.ticks, c.ticks);
        EXPECT_EQ(run_clock.pauses.size(), c.credits ? 1u : 0u) << "credits shown";
        if (c.credits) {
            EXPECT_EQ(ticks_at_pause, std::vector<int>{c.ticks}) << "a frame came after the end";
            EXPECT_FALSE(hud_at_pause);
        }
        EXPECT_EQ(game_map.has_value(), c.map_loaded);
        EXPECT_EQ(data.level, c.level_after);
        clear_events();
    }
}

// One pass per frame: each pass handles its own batch of events, then ticks the clock with a cap
// of 60, and its frame shows what it drew before its clicks were handled.
TEST_F(GameplayLoopTest, EachFrameTicksTheClockOnceAfterItsEvents) {
    std::vector<std::string> type_at_tick;
    std::vector<SDL_Color> square_at_tick;
    std::vector<bool> hud_at_tick;
    clock.on_tick = [&](int tick) {
        type_at_tick.push_back(tower_type);
        const SDL_Point p = selector();
        square_at_tick.push_back(read_pixel(surface, p.x, p.y));
        hud_at_tick.push_back(same_color(read_pixel(surface, 47, 12), colors::bgblue));
        if (tick < 6) click_selector();  // handled by the next pass
        if (tick == 6) push_key(SDLK_ESCAPE);
    };
    gameplay(surface);

    EXPECT_EQ(clock.starts, 1);
    EXPECT_EQ(clock.ticks, 6);
    EXPECT_EQ(clock.caps, std::vector<int>(6, 60));
    ASSERT_EQ(type_at_tick.size(), 6u);
    for (size_t k = 0; k < 6; ++k) {
        SCOPED_TRACE("frame " + std::to_string(k + 1));
        const size_t clicks_handled = k;  // one per earlier frame
        EXPECT_EQ(type_at_tick[k], tower_types[clicks_handled % 4]);
        const size_t drawn_with = k == 0 ? 0 : (clicks_handled - 1) % 4;  // before this pass's click
        EXPECT_TRUE(same_color(square_at_tick[k], selector_colors[drawn_with]))
            << "selector shows " << square_at_tick[k];
        EXPECT_TRUE(hud_at_tick[k]) << "the first HUD box is missing";
    }
    EXPECT_EQ(tower_type, "red") << "five clicks from white";
}

}  // namespace
