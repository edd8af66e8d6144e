// The gameplay loop run for real on a window surface, with injected events and a clock that
// does not wait: the end test, the event batch and Escape, and the pacing through the clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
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
#include "platform/events.h"
#include "platform/random.h"
#include "gfx/text.h"
#include "pictures.h"
#include "shell_checks.h"
#include "test_support.h"
#include "units_fixture.h"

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

class GameplayLoopTest : public ScreenTestOf<CapClock> {
protected:
    void SetUp() override {
        ScreenTestOf<CapClock>::SetUp();
        // A screen that should have ended long ago ends here, and the test fails on its counts.
        clock.on_tick = [](int tick) {
            if (tick > 50) push_key(SDLK_ESCAPE);
        };
    }

    // Middle of the tower-type selector square.
    static SDL_Point selector() { return play_layout().selector_clicks.middle(); }
    void click_selector() {
        const SDL_Point p = selector();
        push_click(p.x, p.y);
    }
};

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
        EXPECT_EQ(gameplay(surface), Outcome::back);
        EXPECT_EQ(tower_type, c.tower_type);
        EXPECT_EQ(clock.ticks, 0) << "Escape returns at once, before the frame's tick";
        EXPECT_TRUE(clock.pauses.empty()) << "Escape shows no credits";
        clear_events();
    }
}

struct EndCase {
    const char* name;
    Mode mode;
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
        {"campaign entered past level 10", Mode::campaign, 11, 30, nothing, 0, 0, true, false, 11},
        {"entered with core 0", Mode::campaign, 1, 0, nothing, 0, 0, true, true, 1},
        {"endless entered with core below 0", Mode::endless, 4, -2, nothing, 0, 0, true, true, 4},
        {"endless past level 10 plays on", Mode::endless, 11, 30, nothing, 1, 1, false, true, 11},
        {"campaign level 10 plays", Mode::campaign, 10, 1, nothing, 1, 1, false, true, 10},
        {"core falls to 0 in play", Mode::campaign, 1, 30, lose_the_core, 0, 1, true, true, 1},
        {"core falls below 0 in endless play", Mode::endless, 2, 30, drain_the_core, 0, 1, true, true, 2},
        // The pass that raises the level past 10 still shows its frame; the next one ends.
        {"campaign after the tenth wave of level 10", Mode::campaign, 10, 30, close_the_tenth_wave, 0, 2, true, true, 11},
        {"endless after the tenth wave of level 10", Mode::endless, 10, 30, close_the_tenth_wave, 3, 3, false, true, 11},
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

        EXPECT_EQ(gameplay(surface), Outcome::back);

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

// Only the given parts of a picture, on black.
SurfacePtr parts_of(SDL_Surface* picture, const std::vector<SDL_Rect>& parts) {
    SurfacePtr out = make_surface(picture->w, picture->h, picture->format->format);
    if (!out) return out;
    fill_surface(out.get(), colors::black);
    for (const SDL_Rect& part : parts) copy_part(picture, out.get(), part);
    return out;
}

// The campaign's last wave closing for real: the pass in which wave 10 of level 10 closes still
// shows its frame, with "Wave 10-10" in the first HUD box over the tenth board, and the credits
// follow in the next pass.
TEST_F(GameplayLoopTest, ThePassThatClosesTheLastWaveShowsWave10Of10BeforeTheCredits) {
    mode = Mode::campaign;
    data.level = 10;
    data.wave = 10;
    const Layout layout = play_layout();
    const std::vector<SDL_Rect> shown_parts = {layout.hud[0], layout.board};
    SurfacePtr expected = make_surface(surface->w, surface->h, surface->format->format);
    ASSERT_TRUE(expected);
    {
        Play tenth;  // the tenth board and the images it is drawn with
        ASSERT_TRUE(enter_play(surface, tenth));
        fill_surface(expected.get(), colors::black);
        blit_level(expected.get(), tenth.assets.tiles);
        blit_info(expected.get(), width / 8.0, 10, colors::bgblue, "Wave 10-10");
    }
    expected = parts_of(expected.get(), shown_parts);
    ASSERT_TRUE(expected);

    std::string closing_frame = "not shown";
    std::vector<int> ticks_at_pause;
    clock.on_tick = [&](int tick) {
        if (tick == 1) {
            // Wave 10 under way, its enemies all gone and none to come: it closes in pass 2.
            wave_active = true;
            active_enemies.clear();
            enemies.clear();
        }
        if (tick == 2) {
            SurfacePtr seen = parts_of(surface, shown_parts);
            closing_frame = seen ? picture_difference(seen.get(), expected.get()) : "no memory";
        }
        if (tick > 50) push_key(SDLK_ESCAPE);
    };
    clock.on_pause = [&](uint32_t) { ticks_at_pause.push_back(clock.ticks); };

    EXPECT_EQ(gameplay(surface), Outcome::back);

    EXPECT_EQ(closing_frame, "");
    EXPECT_EQ(ticks_at_pause, std::vector<int>{2}) << "the credits do not follow the closing pass";
    EXPECT_FALSE(wave_active);
    EXPECT_EQ(data.level, 11);
    EXPECT_EQ(data.wave, 1);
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
    EXPECT_EQ(gameplay(surface), Outcome::back);

    EXPECT_EQ(clock.starts, 1);
    EXPECT_EQ(clock.ticks, 6);
    EXPECT_EQ(clock.caps, std::vector<int>(6, 60));
    ASSERT_EQ(type_at_tick.size(), 6u);
    for (size_t k = 0; k < 6; ++k) {
        SCOPED_TRACE("frame " + std::to_string(k + 1));
        const size_t clicks_handled = k;  // one per earlier frame
        EXPECT_EQ(type_at_tick[k], tower_kinds[clicks_handled % tower_kind_count].name);
        const size_t drawn_with = k == 0 ? 0 : (clicks_handled - 1) % tower_kind_count;  // before this pass's click
        EXPECT_TRUE(same_color(square_at_tick[k], tower_kinds[drawn_with].selector))
            << "selector shows " << square_at_tick[k];
        EXPECT_TRUE(hud_at_tick[k]) << "the first HUD box is missing";
    }
    EXPECT_EQ(tower_type, "red") << "five clicks from white";
}

// ---- the wave close in the real pass ----

struct ExitCase {
    const char* name;
    bool one_waiting;           // one more enemy in the spawn queue
    bool open_after_second;     // the wave still runs after the second pass
    size_t enemies_after_second;
};

// A pass judges the wave close after spawning and firing and before the movement: the newest
// enemy dying at the exit in one pass's movement counts in the next pass, after that pass's
// spawn gate has let the next one in (its counter reads 0 once it has stepped).
TEST_F(GameplayLoopTest, AnEnemyDyingAtTheExitCountsInTheNextPassAfterTheSpawnGate) {
    const ExitCase cases[] = {
        {"nobody behind it", false, false, 0},
        {"one more waiting", true, true, 2},
    };
    for (const ExitCase& c : cases) {
        SCOPED_TRACE(c.name);
        reset_state();
        clear_events();
        mode = Mode::campaign;
        Play play;
        ASSERT_TRUE(enter_play(surface, play));
        game_map = units::make_map({"E>X", "..."});
        const std::string kind = play.assets.enemy_types.at(0);
        wave_active = true;
        active_enemies = {std::make_shared<Enemy>(Pos{1, 0}, kind, 30, 5)};  // steps in this pass
        enemies = c.one_waiting ? KindList{kind} : KindList{};
        const int64_t wave = data.wave;

        ASSERT_EQ(play_pass(surface, play), PassEnd::next);
        EXPECT_TRUE(active_enemies.at(0)->dead()) << "the enemy did not reach the exit";
        EXPECT_EQ(data.core, 29);
        EXPECT_TRUE(wave_active) << "closed in the pass of the step onto the exit";
        EXPECT_EQ(data.wave, wave);

        ASSERT_EQ(play_pass(surface, play), PassEnd::next);
        EXPECT_EQ(wave_active, c.open_after_second);
        EXPECT_EQ(active_enemies.size(), c.enemies_after_second);
        EXPECT_EQ(data.wave, c.open_after_second ? wave : wave + 1);
    }
}

// ---- leaving a wave and coming back ----

void click_wave_button() { push_click(play_layout().wave_button_clicks.middle()); }

bool holds_kind(const KindList& queue, const std::string& kind) {
    for (const std::string& k : queue) {
        if (k == kind) return true;
    }
    return false;
}

// Escape keeps the wave; the next entry goes on with the same enemy objects, where they stood,
// and a spawn queue built anew.
TEST_F(GameplayLoopTest, EscapeMidWaveThenEnteringAgainGoesOnWithTheSameEnemiesAndAFreshQueue) {
    mode = Mode::campaign;
    clock.on_tick = [](int tick) {
        if (tick == 1) click_wave_button();
        if (tick == 100) push_key(SDLK_ESCAPE);
    };
    EXPECT_EQ(gameplay(surface), Outcome::back);
    ASSERT_TRUE(wave_active);
    const EnemyList before = active_enemies;
    ASSERT_GE(before.size(), 3u);
    std::vector<Pos> stood;
    for (const auto& e : before) stood.push_back(e->pos());
    const std::string left_over = "left over";
    enemies = KindList(5, left_over);

    bool same_objects = false;
    bool fresh_queue = false;
    bool moved_on = false;
    clock.ticks = 0;
    clock.on_tick = [&](int tick) {
        if (tick == 1) {
            same_objects = active_enemies.size() >= before.size() &&
                           std::equal(before.begin(), before.end(), active_enemies.begin());
            fresh_queue = !enemies.empty() && !holds_kind(enemies, left_over);
            for (const auto& e : active_enemies) fresh_queue = fresh_queue && e->type != left_over;
        }
        if (tick == 40) {
            for (size_t i = 0; i < before.size(); ++i) moved_on = moved_on || before[i]->pos() != stood[i];
            push_key(SDLK_ESCAPE);
        }
    };
    EXPECT_EQ(gameplay(surface), Outcome::back);
    EXPECT_TRUE(same_objects) << "the enemies of the wave were replaced";
    EXPECT_TRUE(fresh_queue) << "the old spawn queue is still in use";
    EXPECT_TRUE(moved_on) << "the enemies stand still after the new entry";
    EXPECT_TRUE(wave_active);
}

// What one run of the loop until the wave closes saw of its enemies.
struct WaveEnd {
    bool closed = false;
    int stranded = 0;  // enemies taken off the new map at entry
    int at_exit = 0;   // enemies that ended on the exit
};

// Runs the loop entered by `enter` until the running wave closes (or far too long), and sees
// where each of its enemies ended.
template <class Enter>
WaveEnd play_until_the_wave_closes(ScriptedClock& clock, Enter enter) {
    WaveEnd end;
    const int64_t wave = data.wave;
    std::vector<std::shared_ptr<Enemy>> seen;
    std::set<const Enemy*> known;
    const EnemyList living_before = [] {
        EnemyList alive;
        for (const auto& e : active_enemies)
            if (!e->dead()) alive.push_back(e);
        return alive;
    }();
    clock.ticks = 0;
    clock.on_tick = [&](int tick) {
        if (tick == 1) {
            for (const auto& e : living_before) end.stranded += e->dead() && (!game_map->exit || e->pos() != *game_map->exit);
        }
        for (const auto& e : active_enemies)
            if (known.insert(e.get()).second) seen.push_back(e);
        if (data.wave != wave) {
            end.closed = true;
            push_key(SDLK_ESCAPE);
        }
        if (tick > 20000) push_key(SDLK_ESCAPE);
    };
    enter();
    for (const auto& e : seen) end.at_exit += e->dead() && game_map->exit && e->pos() == *game_map->exit;
    return end;
}

struct NewMapCase {
    const char* name;
    uint64_t seed;
};

// A map replaced under a running wave (endless play entered again makes a new map; "continue"
// into another level loads its map) strands the enemies whose tile leads nowhere. They leave:
// the wave closes, and nobody gains score or money or loses core for them; only enemies that
// really walk out through the exit cost core.
TEST_F(GameplayLoopTest, AWaveCarriedOntoANewMapStillCloses) {
    const NewMapCase cases[] = {{"seed 1", 1}, {"seed 7", 7}, {"seed 40", 40}};
    const std::string routes[] = {"endless again", "continue into level 2"};
    for (const std::string& route : routes) {
        for (const NewMapCase& c : cases) {
            SCOPED_TRACE(route + ", " + c.name);
            reset_state();
            clear_events();
            SeededRandom source(c.seed);
            RandomScope scope(source);
            mode = route == "endless again" ? Mode::endless : Mode::campaign;
            clock.ticks = 0;
            clock.on_tick = [](int tick) {
                if (tick == 1) click_wave_button();
                if (tick == 150) push_key(SDLK_ESCAPE);
            };
            EXPECT_EQ(gameplay(surface), Outcome::back);
            ASSERT_TRUE(wave_active);
            ASSERT_FALSE(active_enemies.empty());

            Record loaded;
            loaded.level = 2;
            loaded.score = 1234;
            loaded.money = 77;
            if (route != "endless again") {
                std::filesystem::create_directories("../data");
                std::string error;
                ASSERT_TRUE(save_record(loaded, &error)) << error;
            }
            const int64_t score = route == "endless again" ? data.score : loaded.score;
            const int64_t money = route == "endless again" ? data.money : loaded.money;
            const int64_t core = route == "endless again" ? data.core : loaded.core;
            const WaveEnd end = play_until_the_wave_closes(clock, [&] {
                if (route == "endless again") {
                    EXPECT_EQ(endless(surface), Outcome::back);
                } else {
                    EXPECT_EQ(continue_game(surface), Outcome::back);
                }
            });
            EXPECT_TRUE(end.closed) << "the wave never closed";
            EXPECT_GT(end.stranded, 0) << "no enemy was stranded: the case shows nothing";
            EXPECT_EQ(data.score, score);
            EXPECT_EQ(data.money, money);
            EXPECT_EQ(data.core, core - end.at_exit);
            clear_events();
        }
    }
}

struct FloodCase {
    const char* name;
    int clicks;           // on the selector, all queued before the first pass
    const char* tower_type;  // after the clicks that were handled
    long dropped;
    long given_back;  // memory handed back once the queue is quiet again
};

// A flood of clicks must not push the Escape behind it out of SDL's queue (65,535 events at
// most): clicks beyond the bound are dropped as they come, the Escape is handled in the first
// pass. Below the bound every click is handled, as always. The first quiet batch after a flood
// gives back the memory it took, once; ordinary input never does.
TEST_F(GameplayLoopTest, AFloodOfClicksLosesNoEscapeAndGivesItsMemoryBackOnce) {
    const FloodCase cases[] = {
        {"one click short of the bound", pointer_event_bound - 1, "green", 0, 0},
        {"seventy thousand clicks", 70000, "white", 70000 - pointer_event_bound, 1},
    };
    for (const FloodCase& c : cases) {
        SCOPED_TRACE(c.name);
        reset_state();
        clear_events();
        take_events();  // a quiet batch: whatever came before has settled
        clock.ticks = 0;
        const long dropped_before = dropped_pointer_events();
        const long given_back_before = flood_memory_given_back();
        const SDL_Point p = selector();
        for (int i = 0; i < c.clicks; ++i) push_click(p.x, p.y);
        push_key(SDLK_ESCAPE);
        EXPECT_EQ(gameplay(surface), Outcome::back);
        EXPECT_EQ(clock.ticks, 0) << "the Escape was not in the first batch";
        EXPECT_EQ(tower_type, c.tower_type);
        EXPECT_EQ(dropped_pointer_events() - dropped_before, c.dropped);
        EXPECT_EQ(flood_memory_given_back(), given_back_before) << "given back while the flood was still coming";
        take_events();
        take_events();
        EXPECT_EQ(flood_memory_given_back() - given_back_before, c.given_back);
        clear_events();
    }
}

// The same for a flood of one key: presses of it beyond the bound are dropped as they come, so
// the Escape behind seventy thousand of them is still in the first batch; a key short of the
// bound loses nothing. The releases, which play does not read, have a bound of their own.
TEST_F(GameplayLoopTest, AFloodOfOneKeyLosesNoEscapeAndGivesItsMemoryBackOnce) {
    struct KeyFloodCase {
        const char* name;
        int presses;  // of "2" (red), then of "3" once (blue), all queued before the first pass
        long dropped;
        long given_back;
    };
    const KeyFloodCase cases[] = {
        {"one press short of the bound", key_event_bound - 1, 0, 0},
        {"seventy thousand presses", 70000, 70000 - key_event_bound, 1},
    };
    for (const KeyFloodCase& c : cases) {
        SCOPED_TRACE(c.name);
        reset_state();
        clear_events();
        take_events();
        clock.ticks = 0;
        const long dropped_before = dropped_key_events();
        const long given_back_before = flood_memory_given_back();
        for (int i = 0; i < c.presses; ++i) push_key(SDLK_2);
        push_key(SDLK_3);  // another key gets through the flood of the first
        push_key(SDLK_ESCAPE);
        EXPECT_EQ(gameplay(surface), Outcome::back);
        EXPECT_EQ(clock.ticks, 0) << "the Escape was not in the first batch";
        EXPECT_EQ(tower_type, "blue");
        EXPECT_EQ(dropped_key_events() - dropped_before, c.dropped);
        take_events();
        take_events();
        EXPECT_EQ(flood_memory_given_back() - given_back_before, c.given_back);
        clear_events();
    }
}

}  // namespace
