// Selling: what a tower brings back, what leaves the record, and which towers stand stranded.
#include "sound_recorder.h"
#include "units_fixture.h"
#include "upgrade_ladders.h"

using namespace units;

namespace {

class SellTest : public FloorBoardTest {};

// Half of the price and of every upgrade paid, rounded down, for every level of every kind:
// the prices come from the hand-written ladders, the climb from the rules' own upgrades.
TEST_F(SellTest, ATowerBringsHalfOfAllSpentOnItRoundedDown) {
    for (const UpgradeLadder& ladder : upgrade_ladders()) {
        reset_state();
        game_map = floor_map(20, 20);
        data.money = 100000;
        tower_type = ladder.kind;
        click(2, 2);
        int64_t spent = tower_price;
        for (size_t level = 1;; ++level) {
            SCOPED_TRACE(std::string(ladder.kind) + " level " + std::to_string(level));
            ASSERT_EQ(data.towers.front().level, static_cast<int64_t>(level));
            EXPECT_EQ(sell_price(data.towers.front()), spent / 2);
            if (level > ladder.prices.size()) break;
            spent += ladder.prices[level - 1];
            click(2, 2);
        }
    }
    // An odd sum: a blue tower at level 2 cost 10 + 25 = 35 and brings 17.
    Tower blue({1, 1}, "blue");
    blue.level = 2;
    EXPECT_EQ(sell_price(blue), 17);
}

TEST_F(SellTest, SellingTakesTheTowerOutAndGivesItsWorth) {
    SoundRecorder sounds;
    data.money = 1000;
    tower_type = "white";
    click(1, 1);
    tower_type = "red";
    click(2, 1);
    click(2, 1);  // red level 2: 10 + 20 spent
    tower_type = "green";
    click(3, 1);
    const int64_t before = data.money;
    sounds.take();

    EXPECT_EQ(sell_tower({2, 1}), 15);
    EXPECT_EQ(data.money, before + 15);
    ASSERT_EQ(data.towers.size(), 2u);
    EXPECT_EQ(data.towers[0].pos(), (Pos{1, 1})) << "the others keep their order";
    EXPECT_EQ(data.towers[1].pos(), (Pos{3, 1}));
    EXPECT_EQ(sounds.take(), std::vector<Sound>{Sound::sold});

    // Nothing stands there any more: nothing is sold and nothing sounds.
    EXPECT_FALSE(sell_tower({2, 1}));
    EXPECT_FALSE(sell_tower({9, 9}));
    EXPECT_EQ(data.money, before + 15);
    EXPECT_TRUE(sounds.take().empty());

    // The tile is free floor again.
    tower_type = "blue";
    click(2, 1);
    ASSERT_EQ(data.towers.size(), 3u);
    EXPECT_EQ(data.towers.back().type, "blue");
}

// A record with a tower sold is a record play could have made: it saves and loads whole.
TEST_F(SellTest, ASaveAfterASaleLoadsWithOneTowerLess) {
    data.money = 1000;
    for (int64_t column = 1; column <= 3; ++column) click(column, 2);
    click(3, 2);
    ASSERT_TRUE(sell_tower({2, 2}));
    std::string error;
    const std::optional<Record> loaded = decode_record(encode_record(data), &error);
    ASSERT_TRUE(loaded) << error;
    ASSERT_EQ(loaded->towers.size(), 2u);
    EXPECT_EQ(loaded->towers[0].pos(), (Pos{1, 2}));
    EXPECT_EQ(loaded->towers[1].pos(), (Pos{3, 2}));
    EXPECT_EQ(loaded->towers[1].level, 2);
    EXPECT_EQ(loaded->money, data.money);
}

// Beside a road means one of the eight neighbours is road, entrance or exit; the map's edge and
// water, wall or floor around a tower strand it.
TEST_F(SellTest, StrandedTowersAreTheOnesBesideNoRoad) {
    game_map = make_map({
        "....w...",
        "E>>>>>>X",
        "........",
        "........",
        "##......",
    });
    struct Case {
        const char* name;
        Pos tile;
        bool stranded;
    };
    const Case cases[] = {
        {"above the road", {3, 0}, false},
        {"diagonal to the entrance", {1, 2}, false},
        {"below the exit", {7, 2}, false},
        {"on the road itself", {4, 1}, false},
        {"two rows from the road", {3, 3}, true},
        {"on the wall at the foot", {0, 4}, true},
        {"in a corner far from the road", {7, 4}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        data.towers.clear();
        data.towers.emplace_back(c.tile, "white");
        EXPECT_EQ(stranded_towers(), c.stranded ? 1u : 0u);
    }
    data.towers.clear();
    for (const Case& c : cases) data.towers.emplace_back(c.tile, "red");
    EXPECT_EQ(stranded_towers(), 3u);
    game_map.reset();
    EXPECT_EQ(stranded_towers(), 0u) << "no map, nothing to judge by";
}

}  // namespace
