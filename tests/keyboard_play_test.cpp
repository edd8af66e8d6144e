// Keyboard play: the arrows move an outline over the board, Return and keypad Enter click on its
// tile, the panel describes that tile, and a whole wave can be built for and played with keys.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "app/board_cursor.h"
#include "app/gameplay.h"
#include "rules/colors.h"
#include "platform/random.h"
#include "rules/config.h"
#include "screen_test.h"
#include "view/layout.h"
#include "view/panel.h"

namespace {

class KeyboardPlayTest : public PlayScreenTest {
protected:
    // Keys, each in a pass of its own, as a player types them.
    void keys(Play& play, std::initializer_list<SDL_Keycode> list) {
        for (SDL_Keycode k : list) {
            push_key(k);
            pass(play);
        }
    }
    SDL_Color corner_of(Pos tile) {
        return read_pixel(surface, static_cast<int>(tile_left(tile.x)), static_cast<int>(tile_top(tile.y)));
    }
};

bool same(SDL_Color a, SDL_Color b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// Where the first press puts the cursor and where the next ones take it.
TEST(BoardCursor, ArrowsMoveItWithinTheBoard) {
    test_surface();  // the layout reads the font's line height
    struct Case {
        const char* name;
        bool shown;
        Pos from;
        std::optional<SDL_Point> mouse;
        SDL_Keycode key;
        bool handled;
        Pos to;
    };
    const SDL_Point over_7_9 = tile_middle({7, 9});
    const SDL_Point over_panel{20, 300};
    const Case cases[] = {
        {"first press: under the mouse", false, {3, 3}, over_7_9, SDLK_RIGHT, true, {7, 9}},
        {"first press: mouse off the board", false, {3, 3}, over_panel, SDLK_DOWN, true, {0, 0}},
        {"first press: no mouse", false, {3, 3}, std::nullopt, SDLK_LEFT, true, {0, 0}},
        {"right", true, {3, 3}, over_7_9, SDLK_RIGHT, true, {4, 3}},
        {"left", true, {3, 3}, std::nullopt, SDLK_LEFT, true, {2, 3}},
        {"up", true, {3, 3}, std::nullopt, SDLK_UP, true, {3, 2}},
        {"down", true, {3, 3}, std::nullopt, SDLK_DOWN, true, {3, 4}},
        {"left edge", true, {0, 5}, std::nullopt, SDLK_LEFT, true, {0, 5}},
        {"top edge", true, {5, 0}, std::nullopt, SDLK_UP, true, {5, 0}},
        {"right edge", true, {map_size - 1, 5}, std::nullopt, SDLK_RIGHT, true, {map_size - 1, 5}},
        {"bottom edge", true, {5, map_size - 1}, std::nullopt, SDLK_DOWN, true, {5, map_size - 1}},
        {"not an arrow", true, {3, 3}, std::nullopt, SDLK_a, false, {3, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoardCursor cursor{c.shown, c.from};
        EXPECT_EQ(move_board_cursor(cursor, c.key, c.mouse), c.handled);
        EXPECT_EQ(cursor.tile, c.to);
        EXPECT_EQ(cursor.shown, c.shown || c.handled);
    }
    // Return and keypad Enter click on the shown cursor's tile; nothing when it is hidden.
    const BoardCursor at{true, {6, 4}};
    for (SDL_Keycode k : {SDLK_RETURN, SDLK_KP_ENTER}) {
        const auto click = board_cursor_click(at, k);
        ASSERT_TRUE(click);
        EXPECT_EQ(tile_at(click->x, click->y), (Pos{6, 4}));
    }
    EXPECT_FALSE(board_cursor_click(at, SDLK_SPACE));
    EXPECT_FALSE(board_cursor_click(BoardCursor{false, {6, 4}}, SDLK_RETURN));
}

// The outline shows from the first arrow press, the panel follows it, and a move of the mouse
// takes it away and gives the panel back to the mouse: the frame is then as before.
TEST_F(KeyboardPlayTest, TheOutlineShowsUntilTheMouseMoves) {
    auto play = enter();
    pass(*play);
    const Pos tile{5, 3};  // free floor of the fixture map
    const SDL_Color before = corner_of(tile);
    keys(*play, {SDLK_DOWN, SDLK_DOWN, SDLK_DOWN, SDLK_DOWN});
    keys(*play, {SDLK_RIGHT, SDLK_RIGHT, SDLK_RIGHT, SDLK_RIGHT, SDLK_RIGHT});
    ASSERT_TRUE(play->cursor.shown);
    ASSERT_EQ(play->cursor.tile, tile);
    pass(*play);  // keys are handled after the frame is drawn: the next frame shows them
    EXPECT_TRUE(same(corner_of(tile), colors::white));
    EXPECT_EQ(panel_facts(play->cache.mouse, Refusal{}).hover, Hover::floor);
    push_motion(tile_middle({8, 2}));  // over the wall
    pass(*play);
    pass(*play);
    EXPECT_FALSE(play->cursor.shown);
    EXPECT_TRUE(same(corner_of(tile), before)) << "the outline stayed on the board";
    EXPECT_EQ(panel_facts(play->cache.mouse, Refusal{}).hover, Hover::other);
}

// A player without a mouse: selects a kind, builds, upgrades, is told why a wall refuses,
// starts the wave and sees it through.
TEST_F(KeyboardPlayTest, AWaveCanBePlayedWithTheKeyboardAlone) {
    SeededRandom random(5);
    RandomScope scope(random);
    auto play = enter();
    keys(*play, {SDLK_1, SDLK_DOWN, SDLK_DOWN, SDLK_DOWN, SDLK_DOWN});
    keys(*play, {SDLK_RIGHT, SDLK_RIGHT, SDLK_RIGHT, SDLK_RIGHT, SDLK_RIGHT});
    keys(*play, {SDLK_RETURN});
    ASSERT_EQ(data.towers.size(), 1u);
    EXPECT_EQ(data.towers[0].pos(), (Pos{5, 3}));
    EXPECT_EQ(data.money, 40);
    keys(*play, {SDLK_KP_ENTER});
    EXPECT_EQ(data.towers[0].level, 2);
    EXPECT_EQ(data.money, 20);
    PanelFacts facts = panel_facts(play->cache.mouse, play->cache.refusal);
    EXPECT_EQ(facts.hover, Hover::tower);
    EXPECT_EQ(facts.level, 2);
    keys(*play, {SDLK_UP, SDLK_RETURN});  // (5, 2) is road
    EXPECT_EQ(play->cache.refusal.why, Refusal::Why::not_floor);
    keys(*play, {SDLK_DOWN, SDLK_RIGHT, SDLK_RETURN});  // (6, 3): a second tower
    EXPECT_EQ(data.towers.size(), 2u);
    EXPECT_EQ(play->cache.refusal.why, Refusal::Why::none) << "the build left the old reason up";
    keys(*play, {SDLK_SPACE});
    ASSERT_TRUE(wave_active);
    for (int i = 0; i < 100000 && wave_active; ++i) pass(*play);
    EXPECT_FALSE(wave_active);
    EXPECT_EQ(data.wave, 2);
    EXPECT_GT(data.score, 0);
}

}  // namespace
