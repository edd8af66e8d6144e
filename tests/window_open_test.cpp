// Opening the game's window as main does: which video drivers may show it, and the window as it
// comes up (its frame's size, no text input). A program of its own: it brings SDL up itself.
#include <gtest/gtest.h>

#include "platform/window.h"
#include "rules/config.h"

namespace {

// SDL falls back to a driver that shows nothing when no display answers; only a driver asked
// for by name (alone or in SDL_VIDEODRIVER's list) may be one of those.
TEST(WindowOpen, OnlyADriverAskedForMayShowNothing) {
    struct Case {
        const char* driver;
        const char* asked;
        bool shows;
    };
    const Case cases[] = {
        {"x11", nullptr, true},
        {"wayland", "", true},
        {"windows", "dummy", true},
        {"offscreen", nullptr, false},
        {"dummy", nullptr, false},
        {"offscreen", "", false},
        {"offscreen", "dummy", false},
        {"offscreen", "offscreen", true},
        {"dummy", "DUMMY", true},
        {"dummy", "x11,dummy", true},
        {"dummy", "dummy,x11", true},
        {"dummy", "dum", false},
        {"dummy", "dummyx", false},
        {"dummy", "x11,dummyx,offscreen", false},
        {nullptr, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.driver ? c.driver : "(none)") + " asked " + (c.asked ? c.asked : "(nothing)"));
        EXPECT_EQ(video_driver_shows(c.driver, c.asked), c.shows);
    }
}

// Under the dummy driver the tests ask for. Nothing in the game takes text, so SDL's text input,
// which SDL turns on by itself, is off.
TEST(WindowOpen, TheWindowComesUpWithTextInputOff) {
    ASSERT_TRUE(open_game_window({width, height}, "vorrel 28"));
    EXPECT_EQ(SDL_IsTextInputActive(), SDL_FALSE);
    ASSERT_NE(game_frame(), nullptr);
    EXPECT_EQ(game_frame()->w, width);
    EXPECT_EQ(game_frame()->h, height);
    close_game_window();
}

}  // namespace
