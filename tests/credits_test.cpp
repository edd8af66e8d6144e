// The credits screen on a real window surface: its four lines, its pause, and what ends it.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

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

    SandboxFolder sandbox;  // a wrongly reached quit saves in here, not beside the repository
    ExitGuard no_exit;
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
        credits(surface);

        EXPECT_EQ(clock.pauses, std::vector<uint32_t>{5000});
        for (size_t i = 0; i < 3; ++i) EXPECT_EQ(during_pause.lines[i], want[i]) << "line " << i + 1;
        EXPECT_TRUE(during_pause.lines[3].empty()) << "line 4 shows before the pause ends";
        EXPECT_EQ(during_pause.ink, ink[0] + ink[1] + ink[2]) << "something else is drawn";
        for (size_t i = 0; i < 4; ++i) EXPECT_EQ(after_pause.lines[i], want[i]) << "line " << i + 1;
        EXPECT_EQ(after_pause.ink, ink[0] + ink[1] + ink[2] + ink[3]) << "something else is drawn";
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
        credits(surface);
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
        credits(surface);
        EXPECT_EQ(clock.idles, c.returned_at_idle);
    }
}

// A close click during the pause is lost with the keys: the screen then returns on a key
// instead of ending the process (status 42 marks the normal return here). A termination signal
// in the pause is not lost: it saves and ends the process (status 0) once the pause is over.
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
    // The child of a death test runs the test again from the start: it takes the parent's folder.
    constexpr const char* root_variable = "VORREL_CREDITS_TEST_ROOT";
    std::optional<TempDir> temp;
    std::string root;
    if (const char* given = std::getenv(root_variable)) {
        root = given;
    } else {
        temp.emplace();
        root = temp->path();
        setenv(root_variable, root.c_str(), 1);
    }
    const std::filesystem::path save = std::filesystem::path(root) / "data" / "saved_data.pckl";
    for (const PauseQuitCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(std::filesystem::path(root) / "data");
        std::filesystem::create_directories(std::filesystem::path(root) / "game");
        EXPECT_EXIT(
            {
                {
                    WorkingDir cwd(root + "/game");
                    reset_state();
                    SDL_Surface* surface = test_surface();
                    watch_termination_signals();  // as the game does once SDL is up
                    clear_events();
                    ScriptedClock clock;
                    clock.on_pause = [&](uint32_t) { c.in_pause(); };
                    clock.on_idle = [](int idle) {
                        if (idle == 1) push_key(SDLK_a);
                    };
                    credits(surface);
                }
                std::exit(42);
            },
            ::testing::ExitedWithCode(c.status), "");
        EXPECT_EQ(std::filesystem::exists(save), c.status == 0) << "saved only when the process ended by the signal";
    }
    if (temp) unsetenv(root_variable);
}

}  // namespace
