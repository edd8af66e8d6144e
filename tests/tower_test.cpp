// Towers: the kinds table, placement by a board click, and upgrades with their prices.
#include <stdexcept>

#include "units_fixture.h"
#include "upgrade_ladders.h"

using namespace units;

namespace {

class TowerTest : public FloorBoardTest {};

TEST_F(TowerTest, EachKindStartsAtLevelOneWithItsStats) {
    struct Case {
        const char* kind;
        int64_t damage, max_level, range, cost;
    };
    const Case cases[] = {
        {"white", 1, 3, 2, 20}, {"red", 2, 2, 2, 20}, {"blue", 1, 5, 1, 25}, {"green", 1, 2, 1, 10}};
    for (const Case& c : cases) {
        Tower t({4, 5}, c.kind);
        EXPECT_EQ(t.pos(), (Pos{4, 5}));
        EXPECT_EQ(t.type, c.kind);
        EXPECT_EQ(t.level, 1);
        EXPECT_EQ(t.last_action, 0);
        EXPECT_EQ(t.current_enemy, nullptr);
        EXPECT_EQ(t.damage, c.damage) << c.kind;
        EXPECT_EQ(t.max_level, c.max_level) << c.kind;
        EXPECT_EQ(t.range, c.range) << c.kind;
        EXPECT_EQ(t.upgrade_cost, c.cost) << c.kind;
        EXPECT_EQ(t.original_cost, c.cost) << c.kind;
    }
}

TEST_F(TowerTest, PlacementCostsTenAndTakesTheSelectedKind) {
    data.money = 10;
    tower_type = "red";
    click(3, 4);
    ASSERT_EQ(data.towers.size(), 1u);
    EXPECT_EQ(data.money, 0);
    EXPECT_EQ(data.towers[0].pos(), (Pos{3, 4}));
    EXPECT_EQ(data.towers[0].type, "red");
}

TEST_F(TowerTest, TooLittleMoneyPlacesNothing) {
    data.money = 9;
    click(3, 4);
    EXPECT_TRUE(data.towers.empty());
    EXPECT_EQ(data.money, 9);
}

TEST_F(TowerTest, ClickMapsPixelsToTilesWithFloorDivision) {
    struct Case {
        int x, y;
        Pos tile;
    };
    const Case cases[] = {
        {212, 112, {0, 1}},  // the first clickable tile
        {788, 688, {18, 19}},  // the last clickable tile
        {227, 143, {0, 1}},  // last pixel of (0, 1)
        {228, 144, {1, 2}},  // first pixel of (1, 2)
        {195, 79, {-1, -1}},  // left of and above the board: floor division, not truncation
    };
    for (const Case& c : cases) {
        reset_state();
        game_map = floor_map(20, 20);
        data.money = 1000;
        // A tower already standing on the expected tile is upgraded by the click, nowhere else.
        data.towers.emplace_back(c.tile, "green");
        create_tower(c.x, c.y);
        EXPECT_EQ(data.towers.size(), 1u) << c.x << "," << c.y;
        EXPECT_EQ(data.towers[0].level, 2) << c.x << "," << c.y;
    }
}

TEST_F(TowerTest, OnlyFloorTakesATower) {
    const char kinds[] = {'#', 'w', '^', 'v', '<', '>', 'E', 'X'};
    for (char kind : kinds) {
        std::vector<std::string> rows(20, std::string(20, '.'));
        rows[5][6] = kind;
        game_map = make_map(rows);
        data.money = 50;
        click(6, 5);
        EXPECT_TRUE(data.towers.empty()) << kind;
        EXPECT_EQ(data.money, 50) << kind;
    }
}

// Our decision for a map that breaks the size rule: a click on a missing cell places nothing.
TEST_F(TowerTest, AMissingCellOfAShortMapPlacesNothing) {
    std::vector<std::string> rows(20, std::string(20, '.'));
    rows[5] = std::string(10, '.');
    rows.resize(12);
    game_map = make_map(rows);
    data.money = 50;
    click(15, 5);  // beyond the end of a short row
    click(3, 15);  // below the last row
    EXPECT_TRUE(data.towers.empty());
    EXPECT_EQ(data.money, 50);
    click(9, 5);  // the row's last cell is still floor
    EXPECT_EQ(data.towers.size(), 1u);
}

TEST_F(TowerTest, AClickOnATowerAlwaysGoesToItsUpgrade) {
    data.money = 10;
    click(3, 4);
    data.money = 19;  // too little for the white tower's upgrade of 20, enough for a placement
    click(3, 4);
    ASSERT_EQ(data.towers.size(), 1u);
    EXPECT_EQ(data.towers[0].level, 1);
    EXPECT_EQ(data.money, 19);
}

TEST_F(TowerTest, BlueClimbsToLevelFiveForTwentyFiveSeventyFiveOneFiftyTwoFifty) {
    // Damage bonuses come from weighted draws over 1..5: the lowest and highest ends.
    struct Case {
        int64_t bonus_index;
        int64_t final_damage;
    };
    for (const Case c : {Case{0, 5}, Case{4, 21}}) {
        reset_state();
        game_map = floor_map(20, 20);
        ScriptedRandom script({c.bonus_index, c.bonus_index, c.bonus_index, c.bonus_index});
        RandomScope scope(script);
        tower_type = "blue";
        data.money = 10 + 25 + 75 + 150 + 250;
        click(7, 7);
        std::vector<int64_t> paid;
        for (int i = 0; i < 4; ++i) {
            const int64_t before = data.money;
            click(7, 7);
            paid.push_back(before - data.money);
        }
        const Tower& t = data.towers.at(0);
        EXPECT_EQ(paid, upgrade_ladder("blue").prices);
        EXPECT_EQ(data.money, 0);
        EXPECT_EQ(t.level, 5);
        EXPECT_EQ(t.range, 5);
        EXPECT_EQ(t.damage, c.final_damage);
        EXPECT_EQ(t.original_cost, 25);
        // At its highest level nothing more happens, however rich the player (and nothing is drawn).
        data.money = 100000;
        click(7, 7);
        EXPECT_EQ(data.money, 100000);
        EXPECT_EQ(t.level, 5);
        EXPECT_EQ(script.remaining(), 0u);
    }
}

// Keeps the weights of every weighted draw, and answers from the script.
class WeightsSeen : public ScriptedRandom {
public:
    using ScriptedRandom::ScriptedRandom;
    size_t weighted_index(const std::vector<double>& weights) override {
        seen.push_back(weights);
        return ScriptedRandom::weighted_index(weights);
    }
    std::vector<std::vector<double>> seen;
};

// A bonus of 1 is drawn with weight 0.4, 2 and 3 with 0.2, 4 and 5 with 0.1, at every level.
TEST_F(TowerTest, UpgradeBonusIsAWeightedDrawOverOneToFive) {
    WeightsSeen script({0, 1, 2, 3});
    RandomScope scope(script);
    Tower t({1, 1}, "blue");
    data.money = 1000;
    for (int i = 0; i < 4; ++i) t.upgrade();
    EXPECT_EQ(t.damage, 1 + 1 + 2 + 3 + 4);
    const std::vector<double> weights = {0.4, 0.2, 0.2, 0.1, 0.1};
    EXPECT_EQ(script.seen, std::vector<std::vector<double>>(4, weights));
}

// Every kind's ladder, one upgrade call at a time: a price one short is refused, the exact price
// buys the level, and the top level gives the ladder's range and damage.
TEST_F(TowerTest, PriceTablesOfEveryKind) {
    for (const UpgradeLadder& c : upgrade_ladders()) {
        for (int64_t bonus_index : {0, 4}) {
            SCOPED_TRACE(testing::Message() << c.kind << " bonus index " << bonus_index);
            ScriptedRandom script(std::vector<int64_t>(c.prices.size(), bonus_index));
            RandomScope scope(script);
            Tower t({1, 1}, c.kind);
            for (int64_t price : c.prices) {
                data.money = price - 1;  // one short: refused, nothing drawn
                t.upgrade();
                EXPECT_EQ(data.money, price - 1);
                data.money = price;  // exactly enough
                t.upgrade();
                EXPECT_EQ(data.money, 0);
            }
            EXPECT_EQ(t.level, t.max_level);
            EXPECT_EQ(t.range, c.top_range);
            EXPECT_EQ(t.damage, bonus_index == 0 ? c.top_damage_least : c.top_damage_most);
            data.money = 1000;
            t.upgrade();
            EXPECT_EQ(data.money, 1000);
        }
    }
}

TEST_F(TowerTest, UpgradeKeepsTheShotCounterAndTheTarget) {
    ScriptedRandom script({1});
    RandomScope scope(script);
    Tower t({1, 1}, "white");
    auto target = std::make_shared<Enemy>(Pos{2, 1}, "imp", 0, 9);
    t.current_enemy = target;
    t.last_action = 7;
    data.money = 20;
    t.upgrade();
    EXPECT_EQ(t.level, 2);
    EXPECT_EQ(t.damage, 3);
    EXPECT_EQ(t.last_action, 7);
    EXPECT_EQ(t.current_enemy, target);
}

TEST_F(TowerTest, TowersKeepTheirTilesAcrossMaps) {
    data.money = 30;
    click(3, 4);
    std::vector<std::string> rows(20, std::string(20, '.'));
    rows[4] = "E>>>>>>>>>>>>>>>>>>X";
    game_map = make_map(rows);  // the next level has its path over the tower
    ASSERT_EQ(data.towers.size(), 1u);
    EXPECT_EQ(data.towers[0].pos(), (Pos{3, 4}));
    click(3, 4);  // still the tower's upgrade, not a refusal for the path under it
    EXPECT_EQ(data.towers.size(), 1u);
    EXPECT_EQ(data.towers[0].level, 2);
    EXPECT_EQ(data.money, 0);
}

}  // namespace
