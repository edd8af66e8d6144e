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

TEST_F(ClicksTest, EachRegionReachesItsCommandUpToItsInclusiveBounds) {
    const int L = line_height();
    const ClickCase cases[] = {
        // Board: 212..788 × 112..688, mapped to tiles with the board drawn 16 pixels right.
        {212, 112, Effect::tower, {0, 1}},
        {788, 688, Effect::tower, {18, 19}},
        {500, 400, Effect::tower, {9, 10}},
        {211, 112, Effect::nothing, {}},
        {212, 111, Effect::nothing, {}},
        {789, 688, Effect::nothing, {}},
        {788, 689, Effect::nothing, {}},
        // Wave button: 340..660 × 790 − L..790, a pixel beyond the drawn button on the right and below.
        {660, 790, Effect::wave, {}},
        {340, 790 - L, Effect::wave, {}},
        {500, 790 - L / 2, Effect::wave, {}},
        {661, 790, Effect::nothing, {}},
        {660, 791, Effect::nothing, {}},
        {339, 790 - L, Effect::nothing, {}},
        {340, 789 - L, Effect::nothing, {}},
        // Selector: 894..926 × 400 + L..432 + L.
        {894, 400 + L, Effect::selector, {}},
        {926, 432 + L, Effect::selector, {}},
        {893, 416 + L, Effect::nothing, {}},
        {927, 416 + L, Effect::nothing, {}},
        {910, 399 + L, Effect::nothing, {}},
        {910, 433 + L, Effect::nothing, {}},
        // Outside everything: HUD boxes, the margins, the label above the selector.
        {125, 20, Effect::nothing, {}},
        {950, 100, Effect::nothing, {}},
        {910, 390 + L, Effect::nothing, {}},
        {0, 0, Effect::nothing, {}},
        {999, 799, Effect::nothing, {}},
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
        for (int x = 804; x <= 835; ++x) issue_command(x, y);  // column 19, drawn at x 804..835
    }
    for (int x = 0; x < width; ++x) {
        for (int y = 80; y <= 111; ++y) issue_command(x, y);  // row 0, drawn at y 80..111
    }
    EXPECT_TRUE(data.towers.empty());
    EXPECT_EQ(data.money, 100000);
}

TEST_F(ClicksTest, TheWaveButtonOnlyStartsAWave) {
    wave_active = true;
    issue_command(500, 790 - line_height() / 2);
    EXPECT_TRUE(wave_active);
    wave_active = false;
    issue_command(500, 790 - line_height() / 2);
    EXPECT_TRUE(wave_active);
    EXPECT_TRUE(data.towers.empty());
    EXPECT_EQ(tower_type, "white");
}

TEST_F(ClicksTest, FourSelectorClicksBringEveryKindBack) {
    const int L = line_height();
    for (const char* start : tower_types) {
        tower_type = start;
        std::vector<std::string> seen;
        for (int i = 0; i < 4; ++i) {
            issue_command(910, 416 + L);
            seen.push_back(tower_type);
        }
        EXPECT_EQ(tower_type, start);
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(seen, (std::vector<std::string>{"blue", "green", "red", "white"})) << start;
    }
    tower_type = "white";
    std::vector<std::string> order;
    for (int i = 0; i < 4; ++i) {
        issue_command(910, 416 + L);
        order.push_back(tower_type);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"red", "blue", "green", "white"}));
}

}  // namespace
