// Click routing: which pixel reaches the board, the wave button or the tower-type selector,
// each region's inclusive bounds, and the pixels just beside them that do nothing.
#include <algorithm>

#include "gfx/text.h"
#include "units_fixture.h"

using namespace units;

namespace {

class ClicksTest : public UnitsTest {
protected:
    void SetUp() override {
        test_surface();  // the font behind the line height
        UnitsTest::SetUp();
        game_map = floor_map(20, 20);
        data.money = 100000;
    }
};

enum class Effect { nothing, tower, wave, selector };

struct ClickCase {
    int x, y;
    Effect effect;
    Pos tile;  // for a tower
};

const char* name(Effect e) {
    switch (e) {
        case Effect::tower: return "tower";
        case Effect::wave: return "wave";
        case Effect::selector: return "selector";
        default: return "nothing";
    }
}

// The layout holds today's click regions to the pixel: everything below is stated through it.
TEST_F(ClicksTest, TheClickRegionsAreWhereTheyHaveAlwaysBeen) {
    const int L = line_height();
    const Layout layout = play_layout();
    const auto expect_area = [](const ClickArea& a, int left, int top, int right, int bottom) {
        EXPECT_EQ(a.left, left);
        EXPECT_EQ(a.top, top);
        EXPECT_EQ(a.right, right);
        EXPECT_EQ(a.bottom, bottom);
    };
    expect_area(layout.board_clicks, 212, 112, 788, 688);
    expect_area(layout.wave_button_clicks, 340, 790 - L, 660, 790);  // a pixel past the drawn button
    expect_area(layout.selector_clicks, 894, 400 + L, 926, 432 + L);
    EXPECT_EQ(layout.selector_clicks.middle().x, 910);
    EXPECT_EQ(tile_at(212, 112), (Pos{0, 1}));  // the board is drawn 16 pixels right of its offsets
    EXPECT_EQ(tile_at(788, 688), (Pos{18, 19}));
    EXPECT_EQ(tile_at(195, 79), (Pos{-1, -1}));  // off the board rounds away from it
}

TEST_F(ClicksTest, EachRegionReachesItsCommandUpToItsInclusiveBounds) {
    const Layout layout = play_layout();
    const ClickArea b = layout.board_clicks, w = layout.wave_button_clicks, s = layout.selector_clicks;
    const SDL_Point board_middle = b.middle(), wave_middle = w.middle(), selector_middle = s.middle();
    const ClickCase cases[] = {
        // Board, mapped to tiles with the board drawn 16 pixels right.
        {b.left, b.top, Effect::tower, tile_at(b.left, b.top)},
        {b.right, b.bottom, Effect::tower, tile_at(b.right, b.bottom)},
        {board_middle.x, board_middle.y, Effect::tower, {9, 10}},
        {b.left - 1, b.top, Effect::nothing, {}},
        {b.left, b.top - 1, Effect::nothing, {}},
        {b.right + 1, b.bottom, Effect::nothing, {}},
        {b.right, b.bottom + 1, Effect::nothing, {}},
        // Wave button, a pixel beyond the drawn button on the right and below.
        {w.right, w.bottom, Effect::wave, {}},
        {w.left, w.top, Effect::wave, {}},
        {wave_middle.x, wave_middle.y, Effect::wave, {}},
        {w.right + 1, w.bottom, Effect::nothing, {}},
        {w.right, w.bottom + 1, Effect::nothing, {}},
        {w.left - 1, w.top, Effect::nothing, {}},
        {w.left, w.top - 1, Effect::nothing, {}},
        // Selector.
        {s.left, s.top, Effect::selector, {}},
        {s.right, s.bottom, Effect::selector, {}},
        {s.left - 1, selector_middle.y, Effect::nothing, {}},
        {s.right + 1, selector_middle.y, Effect::nothing, {}},
        {selector_middle.x, s.top - 1, Effect::nothing, {}},
        {selector_middle.x, s.bottom + 1, Effect::nothing, {}},
        // Outside everything: HUD boxes, the margins, the label above the selector.
        {layout.hud[0].x + layout.hud[0].w / 2, layout.hud[0].y + 10, Effect::nothing, {}},
        {950, 100, Effect::nothing, {}},
        {selector_middle.x, s.top - 10, Effect::nothing, {}},
        {0, 0, Effect::nothing, {}},
        {width - 1, height - 1, Effect::nothing, {}},
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ") " << name(c.effect));
        reset_state();
        game_map = floor_map(20, 20);
        data.money = 100;
        issue_command(c.x, c.y);
        EXPECT_EQ(wave_active, c.effect == Effect::wave);
        EXPECT_EQ(tower_type, c.effect == Effect::selector ? "red" : "white");
        if (c.effect == Effect::tower) {
            ASSERT_EQ(data.towers.size(), 1u);
            EXPECT_EQ(data.towers[0].pos(), c.tile);
            EXPECT_EQ(data.money, 90);
        } else {
            EXPECT_TRUE(data.towers.empty());
            EXPECT_EQ(data.money, 100);
        }
    }
}

TEST_F(ClicksTest, NoClickReachesColumn19OrRow0) {
    for (int y = 0; y < height; ++y) {
        for (int64_t x = tile_left(19); x < tile_left(20); ++x) issue_command(static_cast<int>(x), y);  // column 19
    }
    for (int x = 0; x < width; ++x) {
        for (int64_t y = tile_top(0); y < tile_top(1); ++y) issue_command(x, static_cast<int>(y));  // row 0
    }
    EXPECT_TRUE(data.towers.empty());
    EXPECT_EQ(data.money, 100000);
}

TEST_F(ClicksTest, TheWaveButtonOnlyStartsAWave) {
    wave_active = true;
    const SDL_Point button = play_layout().wave_button_clicks.middle();
    issue_command(button.x, button.y);
    EXPECT_TRUE(wave_active);
    wave_active = false;
    issue_command(button.x, button.y);
    EXPECT_TRUE(wave_active);
    EXPECT_TRUE(data.towers.empty());
    EXPECT_EQ(tower_type, "white");
}

TEST_F(ClicksTest, AsManySelectorClicksAsKindsBringEveryKindBack) {
    const SDL_Point square = play_layout().selector_clicks.middle();
    std::vector<std::string> all;
    for (const TowerKind& kind : tower_kinds) all.push_back(kind.name);
    std::sort(all.begin(), all.end());
    for (const TowerKind& kind : tower_kinds) {
        const std::string start = kind.name;
        tower_type = start;
        std::vector<std::string> seen;
        for (size_t i = 0; i < tower_kind_count; ++i) {
            issue_command(square.x, square.y);
            seen.push_back(tower_type);
        }
        EXPECT_EQ(tower_type, start);
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(seen, all) << start;
    }
    // From the first kind the clicks run down the table and round to it.
    tower_type = tower_kinds[0].name;
    for (size_t i = 1; i <= tower_kind_count; ++i) {
        issue_command(square.x, square.y);
        EXPECT_EQ(tower_type, tower_kinds[i % tower_kind_count].name) << "click " << i;
    }
}

}  // namespace
