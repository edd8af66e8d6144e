// The credits screen on a real window surface: its four lines, its pause, and what ends it.
#include <gtest/gtest.h>

#include <pthread.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>
#include <filesystem>
#include <string>
#include <vector>

#include "rules/config.h"
#include "app/commands.h"
#include "app/credits.h"
#include "app/records.h"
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
#include "platform/clock.h"
#include "platform/process.h"
#include "shell_checks.h"
#include "test_support.h"

namespace {

class CreditsTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_state();
        surface = test_surface();
        clear_events();
    }
    void TearDown() override { clear_events(); }

    SandboxFolder sandbox;  // whatever the screen writes lands in here, not beside the repository
    ScriptedClock clock;
    SDL_Surface* surface = nullptr;
};

std::vector<std::string> credit_lines(int64_t score) {
    return {"Your final score was " + std::to_string(score), "Author: dorvik",
            "Artwork by the Grimbar folks and Pellowyn", "Press any key to continue..."};
}

// Line 1's top one line height above y = 400; each next line hangs from the bottom of the
// rendered line above (its height as the font measures the text), not one line height lower.
std::vector<int> expected_tops(const std::vector<std::string>& lines) {
    std::vector<int> tops = {400 - line_height()};
    for (size_t i = 1; i < lines.size(); ++i) tops.push_back(tops[i - 1] + text_height(lines[i - 1]));
    return tops;
}

struct Seen {
    std::vector<InkBox> lines;
    int ink = 0;
};

Seen look(SDL_Surface* surface, const std::vector<std::string>& lines) {
    const std::vector<int> tops = expected_tops(lines);
    Seen seen;
    for (size_t i = 0; i < lines.size(); ++i) {
        seen.lines.push_back(ink_box(surface, SDL_Rect{0, tops[i], 1000, text_height(lines[i])}));
    }
    seen.ink = count_ink(surface, SDL_Rect{0, 0, 1000, 800});
    return seen;
}

TEST_F(CreditsTest, ThreeLinesThenAfterTheFiveSecondPauseTheFourthStackedByRenderedHeight) {
    for (int64_t score : {int64_t{0}, int64_t{4321}, int64_t{9876543210}}) {
        SCOPED_TRACE("score " + std::to_string(score));
        data.score = score;
        const std::vector<std::string> lines = credit_lines(score);
        const std::vector<int> tops = expected_tops(lines);
        std::vector<InkBox> want;
        std::vector<int> ink;
        for (size_t i = 0; i < lines.size(); ++i) {
            const RenderedText text = render_white(lines[i], surface->format->format);
            want.push_back(text.ink.moved(500 - text.w / 2, tops[i]));
            ink.push_back(text.ink_pixels);
        }

        Seen during_pause, after_pause;
        clock.pauses.clear();
        clock.on_pause = [&](uint32_t) {
            during_pause = look(surface, lines);
            data.score += 1000;  // the screen is drawn once: a later score must not show
        };
        clock.on_idle = [&](int) {
            after_pause = look(surface, lines);
            push_key(SDLK_a);
        };
        EXPECT_EQ(credits(surface), Outcome::back);

        EXPECT_EQ(clock.pauses, std::vector<uint32_t>{5000});
        for (size_t i = 0; i < 3; ++i) EXPECT_EQ(during_pause.lines[i], want[i]) << "line " << i + 1;
        EXPECT_TRUE(during_pause.lines[3].empty()) << "line 4 shows before the pause ends";
        EXPECT_EQ(during_pause.ink, ink[0] + ink[1] + ink[2]) << "something else is drawn";
        for (size_t i = 0; i < 4; ++i) EXPECT_EQ(after_pause.lines[i], want[i]) << "line " << i + 1;
        EXPECT_EQ(after_pause.ink, ink[0] + ink[1] + ink[2] + ink[3]) << "something else is drawn";
    }
}

// The free space above the score says what state the game is in, and below the last line what
// the records hold; before any game and with nothing kept both stay empty, as above.
TEST_F(CreditsTest, TheFreeSpaceSaysTheGamesStateAndTheRecords) {
    struct Case {
        const char* name;
        void (*prepare)();
        const char* words;  // "" for none
        bool records;
    };
    const Case cases[] = {
        {"before any game", [] {}, "", false},
        {"the core fell", [] {
             data.core = 0;
             data.level = 3;
             data.wave = 5;
             record_touched = true;
         }, "The core fell on level 3, wave 5", false},
        {"the campaign won", [] {
             data.level = 11;
             record_touched = true;
         }, "All ten levels held: the campaign is won", false},
        {"endless past the tenth level goes on", [] {
             mode = Mode::endless;
             data.level = 14;
             record_touched = true;
         }, "The game goes on: this is the score so far", false},
        {"from the menu mid-game, with a record kept", [] {
             record_touched = true;
             note_records(Mode::campaign, 7820, 4);
         }, "The game goes on: this is the score so far", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_state();
        std::filesystem::remove_all(std::filesystem::path(sandbox.root()) / "data");
        c.prepare();
        EXPECT_EQ(game_state_words(), c.words);
        const std::vector<int> tops = expected_tops(credit_lines(data.score));
        const int bottom = tops[3] + text_height(credit_lines(data.score)[3]);
        int above = -1, below = -1;
        clock.on_idle = [&](int) {
            above = count_ink(surface, SDL_Rect{0, 0, 1000, tops[0]});
            below = count_ink(surface, SDL_Rect{0, bottom, 1000, 800 - bottom});
            push_key(SDLK_a);
        };
        EXPECT_EQ(credits(surface), Outcome::back);
        EXPECT_EQ(above > 0, *c.words != '\0') << above;
        EXPECT_EQ(below > 0, c.records) << below;
    }
}

struct PendingCase {
    const char* name;
    void (*push_before)();  // queued before the screen starts
    void (*push_in_pause)();
};

// Keys pressed before line 4 shows are lost: the screen stays until a key comes after it.
TEST_F(CreditsTest, EventsFromBeforeTheFourthLineAreDiscarded) {
    const PendingCase cases[] = {
        {"a key during the pause", [] {}, [] { push_key(SDLK_a); }},
        {"return and escape during the pause", [] {}, [] { push_key(SDLK_RETURN); push_key(SDLK_ESCAPE); }},
        {"a key queued before the screen", [] { push_key(SDLK_SPACE); }, [] {}},
    };
    for (const PendingCase& c : cases) {
        SCOPED_TRACE(c.name);
        clear_events();
        clock.idles = 0;
        c.push_before();
        clock.on_pause = [&](uint32_t) { c.push_in_pause(); };
        clock.on_idle = [](int idle) {
            if (idle == 2) push_key(SDLK_b);
        };
        EXPECT_EQ(credits(surface), Outcome::back);
        EXPECT_EQ(clock.idles, 2) << "the screen ended on a key from before its last line";
    }
}

struct AfterPauseCase {
    const char* name;
    void (*push_at_first_idle)();
    int returned_at_idle;  // 2: it took the key pushed at the second idle
};

TEST_F(CreditsTest, OnlyAKeyPressAfterThePauseReturns) {
    const AfterPauseCase cases[] = {
        {"a letter", [] { push_key(SDLK_a); }, 1},
        {"return", [] { push_key(SDLK_RETURN); }, 1},
        {"escape", [] { push_key(SDLK_ESCAPE); }, 1},
        {"space", [] { push_key(SDLK_SPACE); }, 1},
        {"keypad enter", [] { push_key(SDLK_KP_ENTER); }, 1},
        {"the release of a key held before", [] { push_key_up(SDLK_RETURN); }, 2},
        {"a repeat of a key held before", [] { push_key(SDLK_RETURN, true); }, 2},
        {"a left click", [] { push_click(500, 400); }, 2},
        {"a right click", [] { push_click(500, 400, SDL_BUTTON_RIGHT); }, 2},
    };
    for (const AfterPauseCase& c : cases) {
        SCOPED_TRACE(c.name);
        clear_events();
        clock.idles = 0;
        clock.on_idle = [&](int idle) {
            if (idle == 1) c.push_at_first_idle();
            if (idle == 2) push_key(SDLK_b);
        };
        EXPECT_EQ(credits(surface), Outcome::back);
        EXPECT_EQ(clock.idles, c.returned_at_idle);
    }
}

// A close click during the pause is lost with the keys: the screen then returns on a key (status
// 42 marks that return here). A termination signal in the pause is not lost: the screen quits
// (status 0) once the pause is over. Each case runs in a child process, since a termination
// signal marks the process for good.
struct PauseQuitCase {
    const char* name;
    void (*in_pause)();
    int status;
};

TEST(CreditsCloseTest, ACloseClickInThePauseIsLostATerminationSignalIsNot) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    static const PauseQuitCase cases[] = {
        {"close click", [] { push_quit(); }, 42},
        {"SIGTERM", [] { std::raise(SIGTERM); }, 0},
        {"SIGINT", [] { std::raise(SIGINT); }, 0},
    };
    for (const PauseQuitCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                reset_state();
                SDL_Surface* surface = test_surface();
                watch_termination_signals();  // as the game does once SDL is up
                clear_events();
                ScriptedClock clock;
                clock.on_pause = [&](uint32_t) { c.in_pause(); };
                clock.on_idle = [](int idle) {
                    if (idle == 1) push_key(SDLK_a);
                };
                std::exit(credits(surface) == Outcome::quit ? 0 : 42);
            },
            ::testing::ExitedWithCode(c.status), "");
    }
}

// With the game's own clock: a hang-up or SIGTERM that comes early in the pause ends it there,
// where the screen used to sleep the whole five seconds first. The signal goes 100 ms into the
// screen; the bound leaves the rest of the pause, so only a pause that ran out fails.
TEST(CreditsCloseTest, ATerminationSignalEndsTheRealPauseAtOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const int sig : {SIGHUP, SIGTERM}) {
        SCOPED_TRACE(sig == SIGHUP ? "SIGHUP" : "SIGTERM");
        EXPECT_EXIT(
            {
                reset_state();
                SDL_Surface* surface = test_surface();
                watch_termination_signals();
                clear_events();
                set_frame_clock(nullptr);
                const pthread_t screen = pthread_self();
                std::thread sender([screen, sig] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    pthread_kill(screen, sig);
                });
                const auto start = std::chrono::steady_clock::now();
                const Outcome outcome = credits(surface);
                const auto took = std::chrono::steady_clock::now() - start;
                sender.join();
                if (outcome != Outcome::quit) std::exit(42);
                std::exit(took < std::chrono::milliseconds(4500) ? 0 : 43);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

}  // namespace
