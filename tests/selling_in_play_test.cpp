// Selling in play: a right click on a tower, or Delete and Backspace on the board cursor; the help
// card over the board takes a click as "close" and nothing else.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "app/gameplay.h"
#include "app/records.h"
#include "pictures.h"
#include "rules/config.h"
#include "screen_test.h"
#include "sound_recorder.h"
#include "view/layout.h"

namespace {

class SellingInPlayTest : public PlayScreenTest {
protected:
    SoundRecorder recorder;
};

// Fixture map 1: row 3 is floor from column 1 on, and the road runs along row 2.
constexpr Pos built{3, 3};
constexpr Pos free_floor{5, 3};

TEST_F(SellingInPlayTest, ARightClickSellsTheTowerUnderItAndNothingElse) {
    auto play = enter();
    data.money = 40;
    push_click(tile_middle(built));
    push_click(tile_middle(built));  // white level 2: 10 + 20 spent
    pass(*play);
    ASSERT_EQ(data.towers.size(), 1u);
    ASSERT_EQ(data.money, 10);
    recorder.take();
    struct Case {
        const char* name;
        SDL_Point at;
        Uint8 button;
        size_t towers;
        int64_t money;
    };
    const Case cases[] = {
        {"right click on free floor", tile_middle(free_floor), SDL_BUTTON_RIGHT, 1, 10},
        {"middle click on the tower", tile_middle(built), SDL_BUTTON_MIDDLE, 1, 10},
        {"right click on the wave button", play->layout.wave_button_clicks.middle(), SDL_BUTTON_RIGHT, 1, 10},
        {"right click on the tower", tile_middle(built), SDL_BUTTON_RIGHT, 0, 25},
        {"right click where it stood", tile_middle(built), SDL_BUTTON_RIGHT, 0, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        push_click(c.at, c.button);
        pass(*play);
        EXPECT_EQ(data.towers.size(), c.towers);
        EXPECT_EQ(data.money, c.money);
        EXPECT_FALSE(wave_active);
    }
    EXPECT_EQ(recorder.count(Sound::sold), 1);
}

// The cursor's sale is the cursor's click's twin: on the outlined tile, only while the outline shows.
TEST_F(SellingInPlayTest, DeleteAndBackspaceSellUnderTheOutlineOnly) {
    for (const SDL_Keycode key : {SDLK_DELETE, SDLK_BACKSPACE}) {
        SCOPED_TRACE(SDL_GetKeyName(key));
        reset_state();
        clear_events();
        auto play = enter();
        data.money = 10;
        push_click(tile_middle(built));
        push_motion(tile_middle(built));  // the mouse over the tower: the outline starts there
        pass(*play);
        ASSERT_EQ(data.towers.size(), 1u);
        push_key(key);
        pass(*play);
        EXPECT_EQ(data.towers.size(), 1u) << "sold with no outline shown";
        push_key(SDLK_LEFT);  // shows the outline on the tower's tile
        pass(*play);
        push_key(SDLK_RIGHT);  // one tile right of the tower
        pass(*play);
        push_key(key);
        pass(*play);
        EXPECT_EQ(data.towers.size(), 1u) << "sold from beside it";
        push_key(SDLK_LEFT);
        pass(*play);
        push_key(key);
        pass(*play);
        EXPECT_TRUE(data.towers.empty());
        EXPECT_EQ(data.money, 5);
    }
}

// A click while the card shows closes it: no tower is built, upgraded or sold under it, and no
// wave starts; the next click acts again.
TEST_F(SellingInPlayTest, AClickOnTheHelpCardOnlyClosesIt) {
    auto play = enter();
    data.money = 100;
    push_click(tile_middle(built));
    pass(*play);
    ASSERT_EQ(data.towers.size(), 1u);
    const struct {
        const char* name;
        SDL_Point at;
        Uint8 button;
    } clicks[] = {
        {"on free floor", tile_middle(free_floor), SDL_BUTTON_LEFT},
        {"on the tower", tile_middle(built), SDL_BUTTON_LEFT},
        {"right, on the tower", tile_middle(built), SDL_BUTTON_RIGHT},
        {"on the wave button", play->layout.wave_button_clicks.middle(), SDL_BUTTON_LEFT},
    };
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.name);
        push_key(SDLK_h);
        pass(*play);
        ASSERT_TRUE(play->help_shown);
        push_click(c.at, c.button);
        pass(*play);
        EXPECT_FALSE(play->help_shown);
        EXPECT_EQ(data.towers.size(), 1u);
        EXPECT_EQ(data.towers.front().level, 1);
        EXPECT_EQ(data.money, 90);
        EXPECT_FALSE(wave_active);
    }
    push_click(tile_middle(free_floor));
    pass(*play);
    EXPECT_EQ(data.towers.size(), 2u) << "the click after the card's builds again";
}

// The records follow the game: leaving play writes them, and the next entry finds them for the
// panel, which shows them with Tab's view only.
TEST_F(SellingInPlayTest, LeavingPlayKeepsTheRecordsAndTheNextEntryFindsThem) {
    data.score = 4321;
    push_key(SDLK_ESCAPE);
    EXPECT_EQ(gameplay(surface), Outcome::back);
    EXPECT_EQ(read_records().campaign, (BestGame{4321, 1}));
    EXPECT_EQ(read_records().endless, BestGame{});

    auto next = enter();
    EXPECT_EQ(next->best, (BestMarks{4321, 1}));
    pass(*next);
    EXPECT_EQ(next->cache.best, BestMarks{}) << "shown without Tab";
    push_key(SDLK_t);
    pass(*next);
    pass(*next);
    EXPECT_EQ(next->cache.best, (BestMarks{4321, 1})) << "not shown with Tab's view kept on";
    push_key(SDLK_t);
    pass(*next);
    pass(*next);
    EXPECT_EQ(next->cache.best, BestMarks{});
}

// T: the frame with Tab's view kept on is the frame with Tab held, until T again.
TEST_F(SellingInPlayTest, TKeepsTabsViewOnAsIfTabWereHeld) {
    auto play = enter();
    data.money = 10;
    push_click(tile_middle(built));
    pass(*play);
    pass(*play);
    const std::vector<Uint8> plain = pixels_of(surface);
    push_key(SDLK_TAB);
    pass(*play);
    pass(*play);
    const std::vector<Uint8> held = pixels_of(surface);
    push_key_up(SDLK_TAB);
    pass(*play);
    pass(*play);
    ASSERT_TRUE(pixels_of(surface) == plain);
    ASSERT_FALSE(held == plain);
    push_key(SDLK_t);
    pass(*play);
    pass(*play);
    EXPECT_TRUE(facts_kept);
    EXPECT_TRUE(pixels_of(surface) == held) << "T does not show what Tab shows";
    push_key(SDLK_t);
    pass(*play);
    pass(*play);
    EXPECT_FALSE(facts_kept);
    EXPECT_TRUE(pixels_of(surface) == plain) << "Tab's view stayed after T again";
}

}  // namespace
