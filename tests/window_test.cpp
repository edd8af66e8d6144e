// The frame and the window: the opening size, where the frame lands in a window of any size,
// clicks mapped back into the frame, size changes in the middle of every screen, F11, and a
// presentation that sends only what changed and still shows exactly the frame.
#include <gtest/gtest.h>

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
#include "app/main_menu.h"
#include "gfx/text.h"
#include "platform/scale.h"
#include "platform/window.h"
#include "shell_checks.h"
#include "pictures.h"
#include "test_support.h"

namespace {

SDL_Surface* window_surface() { return SDL_GetWindowSurface(game_window()); }

void resize(int w, int h) {
    SDL_SetWindowSize(game_window(), w, h);
    SDL_PumpEvents();
}

// The window as it must look: black bars, and the whole frame scaled smoothly into its place
// (1:1 at 1000 x 800). "" when the window shows exactly that, else the first pixel that differs.
std::string window_difference() {
    SDL_Surface* frame = game_frame();
    SDL_Surface* target = window_surface();
    const SDL_Rect place = frame_place({width, height}, target->w, target->h);
    SurfacePtr want = make_surface(target->w, target->h, frame->format->format);
    SurfacePtr scaled = make_surface(place.w, place.h, frame->format->format);
    SDL_FillRect(want.get(), nullptr, 0);
    SmoothScaler().scale(frame, scaled.get(), SDL_Rect{0, 0, place.w, place.h});
    SDL_SetSurfaceBlendMode(scaled.get(), SDL_BLENDMODE_NONE);
    SDL_Rect at = place;
    SDL_BlitSurface(scaled.get(), nullptr, want.get(), &at);
    return picture_difference(target, want.get());
}

class WindowTest : public ScreenTest {
protected:
    void TearDown() override {
        SDL_SetWindowFullscreen(game_window(), 0);
        resize(1000, 800);
        show_frame(frame);
        ScreenTest::TearDown();
    }

    SDL_Surface*& frame = surface;  // the frame every screen draws on
};

TEST(WindowPlaceTest, TheWindowOpensAsLargeAsTheDesktopAllowsWithTheFramesAspect) {
    struct Case {
        SDL_Rect usable;
        SDL_Point size;
    };
    const Case cases[] = {
        {{0, 0, 1920, 1050}, {1000, 800}},
        {{0, 0, 1000, 800}, {1000, 800}},
        {{0, 27, 1366, 741}, {926, 741}},  // a laptop with a panel
        {{0, 0, 999, 2000}, {999, 799}},
        {{0, 0, 800, 600}, {750, 600}},
        {{0, 0, 0, 0}, {1000, 800}},  // the desktop would not say
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.usable.w << "x" << c.usable.h);
        const SDL_Point size = opening_size({width, height}, c.usable);
        EXPECT_EQ(size.x, c.size.x);
        EXPECT_EQ(size.y, c.size.y);
    }
}

TEST(WindowPlaceTest, TheFrameFitsCentredWithItsAspectKept) {
    struct Case {
        int w, h;
        SDL_Rect place;
    };
    const Case cases[] = {
        {1000, 800, {0, 0, 1000, 800}},
        {900, 700, {12, 0, 875, 700}},
        {1280, 1024, {0, 0, 1280, 1024}},
        {640, 800, {0, 144, 640, 512}},
        {1920, 1080, {285, 0, 1350, 1080}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        const SDL_Rect p = frame_place({width, height}, c.w, c.h);
        EXPECT_EQ(p.x, c.place.x);
        EXPECT_EQ(p.y, c.place.y);
        EXPECT_EQ(p.w, c.place.w);
        EXPECT_EQ(p.h, c.place.h);
    }
}

enum class Effect { nothing, tower, wave, selector };

struct ClickCase {
    const char* name;
    int window_w, window_h;
    SDL_Point at;           // in the frame, or in the window for a bar
    bool window_position;   // `at` is a window position
    Effect effect;
};

// A window position inside the frame pixel (x, y): its middle, scaled.
SDL_Point window_point(SDL_Point in_frame, const SDL_Rect& place) {
    return {place.x + (2 * in_frame.x + 1) * place.w / (2 * width),
            place.y + (2 * in_frame.y + 1) * place.h / (2 * height)};
}

TEST_F(WindowTest, AClickInAScaledWindowLandsOnTheRuleOfItsFramePosition) {
    const Layout layout = play_layout();
    const SDL_Point wave = layout.wave_button_clicks.middle();
    const SDL_Point selector = layout.selector_clicks.middle();
    const SDL_Point cell = tile_middle({2, 1});
    const ClickCase cases[] = {
        {"wave button, smaller window", 900, 700, wave, false, Effect::wave},
        {"selector, smaller window", 900, 700, selector, false, Effect::selector},
        {"board cell, smaller window", 900, 700, cell, false, Effect::tower},
        {"wave button, larger window", 1280, 1024, wave, false, Effect::wave},
        {"board cell, tall window", 640, 800, cell, false, Effect::tower},
        {"selector, wide window", 1920, 1080, selector, false, Effect::selector},
        // Unmapped, this window position is on the wave button; it lies on the bar below the frame.
        {"bar below the frame", 640, 800, wave, true, Effect::nothing},
        {"bar left of the frame", 1920, 1080, {240, 128}, true, Effect::nothing},
        {"beside the selector", 900, 700, {layout.selector_clicks.right + 24, selector.y}, false, Effect::nothing},
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(c.name);
        reset_state();
        mode = Mode::campaign;
        clear_events();
        Play play;
        ASSERT_TRUE(enter_play(frame, play));
        data.money = 100;
        resize(c.window_w, c.window_h);
        const SDL_Rect place = frame_place({width, height}, c.window_w, c.window_h);
        const SDL_Point p = c.window_position ? c.at : window_point(c.at, place);
        push_click(p.x, p.y);
        ASSERT_EQ(play_pass(frame, play), PassEnd::next);
        EXPECT_EQ(wave_active, c.effect == Effect::wave);
        EXPECT_EQ(tower_type, c.effect == Effect::selector ? "red" : "white");
        ASSERT_EQ(data.towers.size(), c.effect == Effect::tower ? 1u : 0u);
        if (c.effect == Effect::tower) {
            EXPECT_EQ(data.towers[0].pos(), (Pos{2, 1}));
        }
        EXPECT_EQ(window_difference(), "");
        resize(1000, 800);
    }
}

// A click made before a size change that is read in the same batch lands where the player saw
// it: mapped with the window's size when it was made, not with the size when the batch is read.
TEST_F(WindowTest, AClickReadWithASizeChangeLandsWithTheSizeItWasMadeIn) {
    struct Case {
        const char* name;
        SDL_Point clicked_in, then;
    };
    const Case cases[] = {
        {"1:1, then smaller", {1000, 800}, {500, 400}},
        {"smaller, then 1:1", {500, 400}, {1000, 800}},
        {"wide, then tall", {1920, 1080}, {640, 800}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_state();
        mode = Mode::campaign;
        clear_events();
        Play play;
        ASSERT_TRUE(enter_play(frame, play));
        data.money = 100;
        resize(c.clicked_in.x, c.clicked_in.y);
        clear_events();
        push_click(window_point({276, 128}, frame_place({width, height}, c.clicked_in.x, c.clicked_in.y)).x,
                   window_point({276, 128}, frame_place({width, height}, c.clicked_in.x, c.clicked_in.y)).y);
        SDL_SetWindowSize(game_window(), c.then.x, c.then.y);  // queued behind the click
        ASSERT_EQ(play_pass(frame, play), PassEnd::next);
        ASSERT_EQ(data.towers.size(), 1u);
        EXPECT_EQ(data.towers[0].pos(), (Pos{2, 1}));
        resize(1000, 800);
    }
}

// A window pixel covers a fraction of a frame pixel or more; a click there lands on the tile
// under its top left corner, even when a tile's edge lies a fraction of a pixel past that corner.
// On map 1, tiles (2,1) and (3,1) are floor, (2,2) below them is the path; the tiles' edges lie
// at frame x 292 and frame y 144.
TEST_F(WindowTest, AScaledClickBesideATileEdgeLandsOnTheTileItsCornerIsIn) {
    struct Case {
        const char* name;
        SDL_Point window, at;  // the window's size, the click in it
        bool tower;            // whether the click builds one
        Pos tile;
    };
    const Case cases[] = {
        // 850 x 680: window x 248 is frame x 291.76, 249 is 292.94.
        {"smaller, left of an edge", {850, 680}, {248, 110}, true, {2, 1}},
        {"smaller, right of it", {850, 680}, {249, 110}, true, {3, 1}},
        // 1100 x 880: 321 is 291.82, 322 is 292.73.
        {"larger, left of an edge", {1100, 880}, {321, 141}, true, {2, 1}},
        {"larger, right of it", {1100, 880}, {322, 141}, true, {3, 1}},
        // 1920 x 1080, bars of 285 each side: 679 is 291.85, 680 is 292.59.
        {"with bars, left of an edge", {1920, 1080}, {679, 170}, true, {2, 1}},
        {"with bars, right of it", {1920, 1080}, {680, 170}, true, {3, 1}},
        // 1300 x 1040: window y 187 is frame y 143.85, 188 is 144.62, on the path.
        {"above an edge", {1300, 1040}, {359, 187}, true, {2, 1}},
        {"below it", {1300, 1040}, {359, 188}, false, {2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_state();
        mode = Mode::campaign;
        clear_events();
        Play play;
        ASSERT_TRUE(enter_play(frame, play));
        data.money = 100;
        resize(c.window.x, c.window.y);
        push_click(c.at.x, c.at.y);
        ASSERT_EQ(play_pass(frame, play), PassEnd::next);
        ASSERT_EQ(data.towers.size(), c.tower ? 1u : 0u);
        if (c.tower) {
            EXPECT_EQ(data.towers[0].pos(), c.tile);
        }
        resize(1000, 800);
    }
}

// Something drawn over the board for one frame (an enemy, a shot) is gone from the next frame
// when the background is put back there; with nothing else changed, that restored part alone
// must still reach the window.
TEST_F(WindowTest, ARestoredBackgroundReachesTheWindowWhenNothingElseChanges) {
    struct Case {
        const char* name;
        int window_w, window_h;
    };
    const Case cases[] = {{"1:1", 1000, 800}, {"scaled down", 900, 700}, {"scaled up", 1280, 1024}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_state();
        mode = Mode::campaign;
        clear_events();
        Play play;
        ASSERT_TRUE(enter_play(frame, play));
        resize(c.window_w, c.window_h);
        draw_frame(frame, play.assets, play.layout, play.cache);
        show_frame(frame);
        fill_rect(frame, SDL_Rect{300, 300, 20, 20}, colors::purered);  // as an enemy is drawn
        show_frame(frame);
        ASSERT_EQ(window_difference(), "");
        const long sent = frames_sent();
        draw_frame(frame, play.assets, play.layout, play.cache);
        EXPECT_FALSE(same_color(read_pixel(frame, 310, 310), colors::purered)) << "the background was not put back";
        show_frame(frame);
        EXPECT_EQ(frames_sent(), sent + 1) << "the restored part did not go to the window";
        EXPECT_EQ(window_difference(), "");
        resize(1000, 800);
    }
}

const SDL_Point sizes[] = {{900, 700}, {1280, 1024}, {333, 555}, {1000, 800}, {1001, 800}};

TEST_F(WindowTest, TheMenuKeepsAnsweringAndShowingThroughSizeChanges) {
    MainMenu menu(frame);
    EXPECT_EQ(menu.pass(), Outcome::back);
    int selected = 0;
    for (SDL_Point size : sizes) {
        SCOPED_TRACE(testing::Message() << size.x << "x" << size.y);
        resize(size.x, size.y);
        push_key(SDLK_DOWN);
        EXPECT_EQ(menu.pass(), Outcome::back);
        EXPECT_EQ(menu.pass(), Outcome::back);
        selected = (selected + 1) % 5;
        EXPECT_EQ(menu.selected(), selected);
        const InkBox arrow = ink_box(frame, SDL_Rect{380, 0, 40, 760});  // above the hint line at the foot
        const int entry_top = 400 + (selected - 1) * line_height();
        EXPECT_GE(arrow.top, entry_top);
        EXPECT_LT(arrow.bottom, entry_top + line_height());
        EXPECT_EQ(window_difference(), "");
    }
}

TEST_F(WindowTest, PlayKeepsDrawingAndShowingThroughSizeChanges) {
    mode = Mode::campaign;
    Play play;
    ASSERT_TRUE(enter_play(frame, play));
    wave_active = true;
    for (SDL_Point size : sizes) {
        SCOPED_TRACE(testing::Message() << size.x << "x" << size.y);
        resize(size.x, size.y);
        fill_rect(frame, SDL_Rect{40, 10, 20, 20}, colors::shots);  // the next frame must draw over this
        ASSERT_EQ(play_pass(frame, play), PassEnd::next);
        EXPECT_TRUE(same_color(read_pixel(frame, 47, 12), colors::bgblue));
        EXPECT_EQ(window_difference(), "");
        // A frame after the change, with the enemies walking on.
        ASSERT_EQ(play_pass(frame, play), PassEnd::next);
        EXPECT_EQ(window_difference(), "");
    }
}

TEST_F(WindowTest, TheCreditsShowThroughSizeChangesInTheirPauseAndAfterIt) {
    std::string during_wait;
    clock.on_pause = [](uint32_t) { resize(900, 700); };
    clock.on_idle = [&](int idle) {
        if (idle == 1) resize(1280, 1024);
        if (idle == 2) {
            during_wait = window_difference();
            push_key(SDLK_a);
        }
    };
    EXPECT_EQ(credits(frame), Outcome::back);
    EXPECT_EQ(clock.idles, 2);
    EXPECT_EQ(during_wait, "");
    EXPECT_GT(count_ink(frame, SDL_Rect{0, 0, 1000, 800}), 0);
}

struct PresentCase {
    const char* name;
    int window_w, window_h;
};

// Whatever present skips is proven by the window then holding exactly the frame; a mark put on
// the window away from the change stays, so only the changed part was sent.
TEST_F(WindowTest, APresentSendsNothingWithoutNewsAndOnlyTheChangedPartWithIt) {
    const PresentCase cases[] = {{"1:1", 1000, 800}, {"scaled down", 900, 700}, {"scaled up", 1280, 1024}};
    for (const PresentCase& c : cases) {
        SCOPED_TRACE(c.name);
        resize(c.window_w, c.window_h);
        fill_surface(frame, colors::black);
        blit_level(frame, TileImages{});  // nothing without a map
        fill_rect(frame, SDL_Rect{100, 100, 300, 200}, colors::bgblue);
        show_frame(frame);
        ASSERT_EQ(window_difference(), "");
        long sent = frames_sent();

        SDL_Surface* target = window_surface();
        const SDL_Point mark{target->w - 3, target->h - 3};
        const SDL_Color under_mark = read_pixel(target, mark.x, mark.y);
        fill_rect(target, SDL_Rect{mark.x, mark.y, 1, 1}, colors::purered);
        const SDL_Rect change{130, 150, 7, 9};
        fill_rect(frame, change, colors::bgyellow);
        show_frame(frame);
        EXPECT_EQ(frames_sent(), ++sent);
        EXPECT_TRUE(same_color(read_pixel(target, mark.x, mark.y), colors::purered)) << "more than the change was sent";
        fill_rect(target, SDL_Rect{mark.x, mark.y, 1, 1}, under_mark);
        EXPECT_EQ(window_difference(), "");

        show_frame(frame);
        EXPECT_EQ(frames_sent(), sent) << "a frame without news went to the window";
        fill_rect(frame, change, colors::bgyellow);  // drawn again, but nothing changes
        fill_rect(frame, SDL_Rect{120, 120, 5, 5}, colors::bgblue);
        show_frame(frame);
        EXPECT_EQ(frames_sent(), sent) << "a frame that looks the same went to the window";
        EXPECT_EQ(window_difference(), "");
    }
}

TEST_F(WindowTest, F11TogglesFullscreenAndIsNoKeyOfAnyScreen) {
    auto fullscreen = [] {
        return (SDL_GetWindowFlags(game_window()) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
    };
    MainMenu menu(frame);
    push_key(SDLK_DOWN);
    push_key(SDLK_F11);
    push_key(SDLK_F11, true);  // held: toggles once
    push_key_up(SDLK_F11);
    push_key(SDLK_DOWN);
    EXPECT_EQ(menu.pass(), Outcome::back);
    EXPECT_EQ(menu.selected(), 2);
    EXPECT_TRUE(fullscreen());
    EXPECT_EQ(menu.pass(), Outcome::back);
    EXPECT_EQ(window_difference(), "");

    // On the credits F11 is not "any key": the screen stays for the key after it.
    clock.on_idle = [](int idle) { push_key(idle == 1 ? SDLK_F11 : SDLK_a); };
    EXPECT_EQ(credits(frame), Outcome::back);
    EXPECT_EQ(clock.idles, 2);
    EXPECT_FALSE(fullscreen());

    // In play it toggles and the frame goes on, whatever was queued around it.
    mode = Mode::campaign;
    Play play;
    ASSERT_TRUE(enter_play(frame, play));
    clear_events();  // the credits returned in the middle of their batch
    int w = 0, h = 0;
    SDL_GetWindowSize(game_window(), &w, &h);
    const SDL_Point selector = window_point(play_layout().selector_clicks.middle(), frame_place({width, height}, w, h));
    push_click(selector.x, selector.y);  // mapped as the window is when it comes
    push_key(SDLK_F11);
    ASSERT_EQ(play_pass(frame, play), PassEnd::next);
    EXPECT_TRUE(fullscreen());
    EXPECT_EQ(tower_type, "red");
    EXPECT_EQ(window_difference(), "");
}

}  // namespace
