// What a frame of play costs, counted rather than timed: a frame that shows nothing new makes no
// surface, allocates nothing and does not draw the board again, a change redraws only what shows it, and the frame
// built from the cached parts is, pixel for pixel, the frame drawn anew in the loop's order.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <functional>
#include <string>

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
#include "pictures.h"
#include "screen_test.h"
#include "test_support.h"

// Every C++ allocation of this program is counted, so a test can see that a frame makes none.
namespace {
std::atomic<uint64_t> allocations{0};
}

void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

class FrameCostTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        ASSERT_TRUE(enter_play(surface, play));
        data.money = 1000;
        data.towers.emplace_back(Pos{3, 1}, "white");
        data.towers.emplace_back(Pos{7, 1}, "blue");
    }

    Play play;
};

// The frame as the loop draws it without any cache: every part in order, every text rendered.
void draw_anew(SDL_Surface* s, const Play& play) {
    fill_surface(s, colors::black);
    blit_selector_outline(s, play.layout.tower_sqr);
    blit_at(s, play.assets.tower.gui_square[tower_kind_index(tower_type)], play.layout.tower_sqr.x,
            play.layout.tower_sqr.y);
    blit_at(s, play.assets.type_label, play.layout.type_text_rect.x, play.layout.type_text_rect.y);
    blit_at(s, play.assets.keys_label, play.layout.keys_line.x, play.layout.keys_line.y);
    blit_level(s, play.assets.tiles);
    for (const Tower& t : data.towers) blit_tower(s, play.assets.tower.sprites, t);
    const auto box = [&](size_t i, SDL_Color fill, const std::string& text) {
        const SDL_Rect r = play.layout.hud[i];
        blit_info(s, r.x + r.w / 2, r.y, fill, text);
    };
    box(0, colors::bgblue, "Wave " + std::to_string(data.level) + "-" + std::to_string(data.wave));
    box(1, colors::bgyellow, "Money: " + std::to_string(data.money));
    box(2, colors::bgred, "Core: " + std::to_string(data.core));
    box(3, colors::bggreen, "Score: " + std::to_string(data.score));
    blit_next_wave(s);
    blit_panel(s, play.layout.panel, panel_facts(play.cache.mouse, play.cache.refusal, play.cache.new_level));
}

TEST_F(FrameCostTest, SteadyFramesOfAWalkingWaveAllocateNothingAndDrawTheBoardOnce) {
    // Enemies on the path but out of every tower's reach: they walk, nothing on the HUD changes.
    wave_active = true;
    enemies = KindList{};
    Pos at = *game_map->entrance;
    for (int i = 0; i < 5; ++i) {
        active_enemies.push_back(std::make_shared<Enemy>(at, play.assets.enemy_types[0]));
        at = step_from(*game_map, at);
    }
    data.towers.clear();
    ASSERT_EQ(play_pass(surface, play), PassEnd::next);
    const uint64_t made = surfaces_made();
    const SDL_Surface* background = play.cache.background.get();
    const SDL_Surface* score_text = play.cache.hud[3].image.get();
    const Pos first_at = active_enemies.front()->pos();

    const uint64_t allocated = allocations;
    bool stayed = true;
    for (int pass = 0; pass < 100; ++pass) stayed = stayed && play_pass(surface, play) == PassEnd::next;
    const uint64_t allocated_in_passes = allocations - allocated;

    ASSERT_TRUE(stayed);
    EXPECT_NE(active_enemies.front()->pos(), first_at) << "the enemies should have walked";
    EXPECT_EQ(allocated_in_passes, 0u);
    EXPECT_EQ(surfaces_made(), made);
    EXPECT_EQ(play.cache.background_draws, 1);
    EXPECT_EQ(play.cache.background.get(), background);
    EXPECT_EQ(play.cache.hud[3].image.get(), score_text);
}

struct Change {
    const char* name;
    std::function<void()> apply;
    uint64_t new_surfaces;  // texts rendered in the frame after the change
    int background_draws;   // whole redraws of the background
    int part_draws;         // redraws of the changed cells only
};

// Each change alone, then the frame after it again: whatever was redrawn is redrawn once only.
const Change changes[] = {
    {"money", [] { data.money += 1; }, 1, 0, 0},
    // The HUD's box, and the panel's next-wave line and health range.
    {"wave", [] { data.wave += 1; }, 3, 0, 0},
    {"level", [] { data.level += 1; }, 3, 0, 0},
    {"core and score", [] { data.core -= 1; data.score += 100; }, 2, 0, 0},
    {"tower placed", [] { data.towers.emplace_back(Pos{11, 1}, "red"); }, 0, 0, 1},
    {"tower upgraded", [] { data.towers[0].upgrade(); }, 1, 0, 1},  // the upgrade costs money
    {"two towers placed at once", [] {
         data.towers.emplace_back(Pos{11, 2}, "green");
         data.towers.emplace_back(Pos{12, 2}, "blue");
     }, 0, 0, 1},
    {"tower kind selected", [] { tower_type = "green"; }, 0, 0, 1},
    {"tower moved by a loaded record", [] { data.towers[1].x = 4; }, 0, 0, 1},
    {"tower off the board, over the selector", [] { data.towers.emplace_back(Pos{22, 11}, "white"); }, 0, 0, 1},
    {"tower gone with a loaded record", [] { data.towers.pop_back(); }, 0, 0, 1},
    {"another map", [] { ASSERT_TRUE(parse_map(2)); }, 0, 1, 0},
    {"one cell of the map changed", [] {
         Tile& cell = game_map->raw[2][1];
         cell = cell == Tile::water ? Tile::wall : Tile::water;  // whatever the map holds there
     }, 0, 1, 0},
    {"towers on every cell", [] {
         for (int64_t y = 1; y < 20; ++y) {
             for (int64_t x = 0; x < 19; ++x) data.towers.emplace_back(Pos{x, y}, tower_kinds[static_cast<size_t>(x + y) % tower_kind_count].name);
         }
     }, 0, 1, 0},
    {"no map", [] { game_map.reset(); }, 0, 1, 0},
};

TEST_F(FrameCostTest, AChangeRedrawsOnlyWhatShowsItAndOnlyOnce) {
    draw_frame(surface, play.assets, play.layout, play.cache);
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        const uint64_t made = surfaces_made();
        const int draws = play.cache.background_draws;
        const int parts = play.cache.part_draws;
        change.apply();
        for (int frame = 0; frame < 2; ++frame) {
            draw_frame(surface, play.assets, play.layout, play.cache);
            EXPECT_EQ(surfaces_made() - made, change.new_surfaces);
            EXPECT_EQ(play.cache.background_draws - draws, change.background_draws);
            EXPECT_EQ(play.cache.part_draws - parts, change.part_draws);
        }
    }
}

// After frames of a wave with enemies walking and towers firing, the next frame puts back only
// what they covered, and that frame is still the frame drawn anew, pixel for pixel.
TEST_F(FrameCostTest, AFrameAfterEnemiesAndShotsPutsBackExactlyWhatTheyCovered) {
    SurfacePtr reference = make_surface(surface->w, surface->h, surface->format->format);
    ASSERT_TRUE(reference);
    wave_active = true;
    data.towers.emplace_back(Pos{2, 1}, "red");
    data.towers.emplace_back(Pos{1, 3}, "green");
    int whole_copies = -1;
    for (int pass = 0; pass < 120; ++pass) {
        SCOPED_TRACE("pass " + std::to_string(pass));
        ASSERT_EQ(play_pass(surface, play), PassEnd::next);
        if (pass == 1) whole_copies = play.cache.whole_copies;
        draw_frame(surface, play.assets, play.layout, play.cache);
        draw_anew(reference.get(), play);
        ASSERT_EQ(picture_difference(surface, reference.get()), "");
    }
    EXPECT_GT(data.score, 0) << "the towers should have hit something";
    // Most of the frame drawn over, the HUD left alone: the whole background comes back, and
    // the HUD with it.
    fill_rect(surface, SDL_Rect{0, 100, 1000, 700}, colors::shots);
    draw_frame(surface, play.assets, play.layout, play.cache);
    EXPECT_EQ(picture_difference(surface, reference.get()), "");
    EXPECT_EQ(play.cache.whole_copies, whole_copies + 1) << "only the frame mostly drawn over may copy the whole background";
}

TEST_F(FrameCostTest, TheCachedFrameIsTheFrameDrawnAnewAfterEveryChange) {
    SurfacePtr reference = make_surface(surface->w, surface->h, surface->format->format);
    ASSERT_TRUE(reference);
    auto check = [&](const char* name) {
        SCOPED_TRACE(name);
        fill_surface(surface, colors::shots);  // whatever the last frame left must not show
        draw_frame(surface, play.assets, play.layout, play.cache);
        draw_anew(reference.get(), play);
        EXPECT_EQ(picture_difference(surface, reference.get()), "");
    };
    check("first frame");
    // Numbers so long that the HUD texts spill over their boxes into the next one.
    data.level = 123456789;
    data.wave = 987654321;
    data.money = 9876543210123;
    data.core = -123456789012;
    data.score = 123456789012345;
    check("long HUD numbers");
    for (const Change& change : changes) {
        change.apply();
        check(change.name);
    }
}

// The panel follows the mouse and the refusals; while neither changes, frames make nothing new
// and leave the panel as it is; each frame is still the frame drawn anew.
TEST_F(FrameCostTest, ThePanelIsDrawnAgainOnlyWhenWhatItShowsChanges) {
    SurfacePtr reference = make_surface(surface->w, surface->h, surface->format->format);
    ASSERT_TRUE(reference);
    const auto same_as_anew = [&] {
        draw_anew(reference.get(), play);
        return picture_difference(surface, reference.get());
    };
    push_motion(tile_middle({3, 1}));  // over the white tower
    ASSERT_EQ(play_pass(surface, play), PassEnd::next);
    ASSERT_EQ(play_pass(surface, play), PassEnd::next);
    EXPECT_EQ(same_as_anew(), "");
    const uint64_t made = surfaces_made();
    const uint64_t allocated = allocations;
    for (int pass = 0; pass < 100; ++pass) ASSERT_EQ(play_pass(surface, play), PassEnd::next);
    EXPECT_EQ(allocations - allocated, 0u) << "a resting mouse costs allocations";
    EXPECT_EQ(surfaces_made(), made) << "a resting mouse renders texts";
    EXPECT_EQ(same_as_anew(), "");

    struct Step {
        const char* name;
        std::function<void()> apply;
    };
    const Step steps[] = {
        {"over the blue tower", [] { push_motion(tile_middle({7, 1})); }},
        {"over the board's edge", [] { push_motion(tile_middle({0, 0})); }},
        {"off the board", [] { push_motion({20, 300}); }},
        {"a refused click on a wall", [] { push_click(tile_middle({0, 5})); }},
        {"the money for the blue upgrade gone", [] {
             push_motion(tile_middle({7, 1}));
             data.money = 0;
         }},
        {"a wave under way", [] { wave_active = true; }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.apply();
        ASSERT_EQ(play_pass(surface, play), PassEnd::next);  // handles the events
        draw_frame(surface, play.assets, play.layout, play.cache);
        EXPECT_EQ(same_as_anew(), "");
    }
}

}  // namespace
