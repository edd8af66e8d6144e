// Enemies: the health rule, damage, and the walk along the arrows to the exit.
#include <stdexcept>

#include "units_fixture.h"

using namespace units;

namespace {

// Checks how an enemy gets its health, loses it and moves, by building small boards and calling
// move_forward a counted number of times. The board, the player's data and the tactic are shared
// globals, so each test sets those it relies on before it creates or moves an enemy. Movement runs
// on the last_action counter: 30 calls only raise it, and the next one acts on the tile under the
// enemy and puts it back to 0. Tests that aren't about the wait pass 30 as the starting counter,
// so that a single call acts. Health is either passed in or drawn by the constructor from a
// scripted random source.
class EnemyTest : public UnitsTest {};

// Calls move_forward n times.
void tick(Enemy& enemy, int n) {
    for (int i = 0; i < n; ++i) enemy.move_forward();
}

// In these rows low is wave * level and high is low + 5 * wave: wave 3 at level 2 gives 6 and 6 +
// 15 = 21. The factor multiplies the drawn number, not the bounds, so under large-hp the health is
// a multiple of 3.
struct HealthCase {
    int64_t wave, level;
    const char* tactic;
    int64_t low, high;  // the randint bounds the rule must ask for
    int64_t factor;
};

TEST_F(EnemyTest, HealthIsDrawnFromWaveAndLevelAndTripledUnderLargeHp) {
    const HealthCase cases[] = {
        {3, 2, "many-of-one", 6, 21, 1},
        {3, 2, "few-of-many", 6, 21, 1},
        {3, 2, "large-hp", 6, 21, 3},  // 18..63, multiples of 3
        {1, 1, "many-of-one", 1, 6, 1},
        {11, 1, "large-hp", 11, 66, 3},
        {1, 10, "many-of-one", 10, 15, 1},
    };
    for (const HealthCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "wave " << c.wave << " level " << c.level << " " << c.tactic);
        // The constructor gets neither wave, level nor tactic as arguments, so these globals must
        // be in place before the enemy is created.
        data.wave = c.wave;
        data.level = c.level;
        tactic = tactic_named(c.tactic);
        // The scripted source refuses a value outside the bounds the rule asks for, so the ends
        // are reached and one step beyond them is refused.
        for (int64_t drawn : {c.low, c.high}) {
            ScriptedRandom script({drawn});
            RandomScope scope(script);
            EXPECT_EQ(Enemy({0, 0}, "imp").health, drawn * c.factor);
            // Nothing left in the script means the constructor really drew its number instead of
            // computing health some other way.
            EXPECT_EQ(script.remaining(), 0u);
        }
        for (int64_t outside : {c.low - 1, c.high + 1}) {
            ScriptedRandom script({outside});
            RandomScope scope(script);
            EXPECT_THROW(Enemy({0, 0}, "imp"), std::logic_error) << outside;
        }
    }
}

TEST_F(EnemyTest, ANewEnemyStandsOnItsTileWithAFreshCounter) {
    // With no counter or health passed, the counter starts at 0 and health comes from the draw, so
    // the scripted 4 must turn up unchanged.
    ScriptedRandom script({4});
    RandomScope scope(script);
    Enemy enemy({2, 3}, "imp");
    EXPECT_EQ(enemy.health, 4);
    EXPECT_EQ(enemy.pos(), (Pos{2, 3}));
    EXPECT_EQ(enemy.type, "imp");
    EXPECT_EQ(enemy.last_action, 0);
}

TEST_F(EnemyTest, DamageNeverTakesHealthBelowZero) {
    struct Case {
        int64_t health, amount, left;
        bool dead;
    };
    // Overkill stops at zero (3 - 5 leaves 0, not -2), an exact hit kills, and hitting an enemy
    // already at 0 leaves it there.
    const Case cases[] = {{3, 5, 0, true}, {3, 2, 1, false}, {3, 3, 0, true}, {1, 1000000, 0, true}, {0, 1, 0, true}};
    for (const Case& c : cases) {
        Enemy enemy({0, 0}, "imp", 0, c.health);
        enemy.take_dmg(c.amount);
        EXPECT_EQ(enemy.health, c.left) << c.health << " - " << c.amount;
        EXPECT_EQ(enemy.dead(), c.dead);
    }
}

// Counts frames by movement ticks: the first 30 only count, the 31st moves, then every 31.
TEST_F(EnemyTest, StepsInThe31stTickOfItsLifeAndEvery31After) {
    game_map = make_map({"E>>>>>>.", "........"});
    Enemy enemy(*game_map->entrance, "imp", 0, 5);
    std::vector<int> step_ticks;
    Pos before = enemy.pos();
    for (int t = 1; t <= 31 * 4; ++t) {
        enemy.move_forward();
        // Comparing with the position after the previous call records the very tick of each step,
        // so a step that came early or late would show in the list.
        if (enemy.pos() != before) step_ticks.push_back(t);
        before = enemy.pos();
        if (t == 30) {
            EXPECT_EQ(enemy.last_action, 30);
        }
    }
    EXPECT_EQ(step_ticks, (std::vector<int>{31, 62, 93, 124}));
    EXPECT_EQ(enemy.pos(), (Pos{4, 0}));
    EXPECT_EQ(enemy.last_action, 0);
}

TEST_F(EnemyTest, ArrowsMoveOneCellTheirWay) {
    struct Case {
        char arrow;
        Pos to;
    };
    // All four start from the centre of a 5 x 5 board, so every target cell exists and no border
    // rule comes into play.
    const Case cases[] = {{'>', {3, 2}}, {'<', {1, 2}}, {'v', {2, 3}}, {'^', {2, 1}}};
    for (const Case& c : cases) {
        std::vector<std::string> rows(5, ".....");
        rows[2][2] = c.arrow;
        game_map = make_map(rows);
        Enemy enemy({2, 2}, "imp", 30, 5);
        enemy.move_forward();
        EXPECT_EQ(enemy.pos(), c.to) << c.arrow;
        EXPECT_EQ(enemy.last_action, 0);
    }
}

TEST_F(EnemyTest, EntranceSendsTheEnemyInwardByItsBorder) {
    struct Case {
        const char* where;
        int rows, columns;
        Pos entrance, to;
    };
    // The order of the border tests shows in the corners: (0, 0) goes right to (1, 0), not down.
    // An entrance on no border falls through to the bottom-row case and goes up, (7, 7) to (7, 6).
    // The 19-cell row shows that the last column is taken from the row's own length.
    const Case cases[] = {
        {"last column", 20, 20, {19, 5}, {18, 5}},
        {"column 0", 20, 20, {0, 5}, {1, 5}},
        {"row 0", 20, 20, {5, 0}, {5, 1}},
        {"bottom row", 20, 20, {5, 19}, {5, 18}},
        {"inside the board", 20, 20, {7, 7}, {7, 6}},
        {"top-left corner: columns first", 20, 20, {0, 0}, {1, 0}},
        {"top-right corner: last column first", 20, 20, {19, 0}, {18, 0}},
        {"bottom-left corner", 20, 20, {0, 19}, {1, 19}},
        {"last cell of a 19-cell row", 20, 19, {18, 5}, {17, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        Map map = floor_map(c.rows, c.columns);
        // The tile and map.entrance are set together so that the board agrees with itself about
        // where the entrance is.
        map.raw[static_cast<size_t>(c.entrance.y)][static_cast<size_t>(c.entrance.x)] = Tile::entrance;
        map.entrance = c.entrance;
        game_map = map;
        Enemy enemy(c.entrance, "imp", 0, 5);
        tick(enemy, 30);
        EXPECT_EQ(enemy.pos(), c.entrance);
        enemy.move_forward();
        EXPECT_EQ(enemy.pos(), c.to);
    }
}

TEST_F(EnemyTest, StandsStillOffThePathButKeepsItsRhythm) {
    for (char kind : {'.', '#', 'w'}) {
        game_map = make_map({"...", std::string(".") + kind + ".", "..."});
        Enemy enemy({1, 1}, "imp", 0, 5);
        for (int round = 0; round < 3; ++round) {
            tick(enemy, 30);
            EXPECT_EQ(enemy.last_action, 30) << kind;
            // The 31st call resets the counter even though there is no arrow to follow, so the
            // rhythm doesn't depend on moving.
            enemy.move_forward();
            EXPECT_EQ(enemy.last_action, 0) << kind;
            EXPECT_EQ(enemy.pos(), (Pos{1, 1})) << kind;
        }
    }
}

TEST_F(EnemyTest, DiesOnTheExitInTheCallThatReachesItAndCostsOneCore) {
    game_map = make_map({"E>X."});
    data.core = 30;
    data.score = 0;
    data.money = 50;
    Enemy enemy(*game_map->entrance, "imp", 0, 7);
    tick(enemy, 31);
    EXPECT_EQ(enemy.pos(), (Pos{1, 0}));
    EXPECT_FALSE(enemy.dead());
    // The step onto the exit and the death happen in the same call, tick 62; the enemy doesn't
    // wait another 31 ticks on the exit.
    tick(enemy, 31);
    EXPECT_EQ(enemy.pos(), (Pos{2, 0}));
    EXPECT_TRUE(enemy.dead());
    EXPECT_EQ(enemy.health, 0);
    EXPECT_EQ(data.core, 29);
    tick(enemy, 100);  // dead: nothing more, not even a second point of core
    EXPECT_EQ(data.core, 29);
    EXPECT_EQ(enemy.pos(), (Pos{2, 0}));
    EXPECT_EQ(enemy.last_action, 0);
    EXPECT_EQ(data.score, 0);
    EXPECT_EQ(data.money, 50);
}

TEST_F(EnemyTest, CoreFallsBelowZero) {
    game_map = make_map({"E>X."});
    data.core = 1;
    // Both stand on the arrow before the exit with a full counter, so one call each takes a core
    // point: 1, 0, -1. Core isn't clamped the way health is.
    Enemy first({1, 0}, "imp", 30, 3);
    Enemy second({1, 0}, "imp", 30, 3);
    first.move_forward();
    second.move_forward();
    EXPECT_EQ(data.core, -1);
}

TEST_F(EnemyTest, AnEnemyEnteringOnTheExitDiesThereAtItsFirstAction) {
    Map map = floor_map(3, 3);
    // Entrance and exit share a cell whose tile is the exit. Acting on it kills the enemy in
    // place, where the rule for row 0 would have sent it down to (1, 1).
    map.raw[0][1] = Tile::exit;
    map.entrance = Pos{1, 0};
    map.exit = Pos{1, 0};
    game_map = map;
    data.core = 5;
    Enemy enemy({1, 0}, "imp", 0, 4);
    tick(enemy, 30);
    EXPECT_FALSE(enemy.dead());
    enemy.move_forward();
    EXPECT_TRUE(enemy.dead());
    EXPECT_EQ(enemy.pos(), (Pos{1, 0}));
    EXPECT_EQ(data.core, 4);
}

TEST_F(EnemyTest, ADeadEnemyNeverChangesAgain) {
    game_map = make_map({"E>>>>>>X"});
    Enemy enemy({1, 0}, "imp", 17, 2);
    enemy.take_dmg(2);
    // 200 calls would be enough for several steps if the enemy were alive; here even the counter
    // stays frozen at 17.
    tick(enemy, 200);
    EXPECT_EQ(enemy.pos(), (Pos{1, 0}));
    EXPECT_EQ(enemy.last_action, 17);  // still gates the spawn while it is the newest enemy
    EXPECT_EQ(enemy.health, 0);
}

// Our decision where the map breaks its own rules: a move that would leave the grid is refused,
// the enemy stays on its cell and keeps acting every 31 ticks.
TEST_F(EnemyTest, AMoveThatWouldLeaveTheGridLeavesTheEnemyWhereItIs) {
    struct Case {
        const char* what;
        std::vector<std::string> rows;
        Pos at;
    };
    // The short rows matter because the grid's edge is each row's own end: (4, 1) is missing when
    // row 1 has four cells, though row 0 has five. The one-row entrance is sent down by the row 0
    // rule, to a row that doesn't exist.
    const std::vector<Case> cases = {
        {"upath in the top row", {"..^..", ".....", "....."}, {2, 0}},
        {"dpath in the bottom row", {".....", ".....", "..v.."}, {2, 2}},
        {"lpath in column 0", {".....", "<....", "....."}, {0, 1}},
        {"rpath in the last column", {".....", "....>", "....."}, {4, 1}},
        {"rpath at the end of a short row", {".....", "...>", "....."}, {3, 1}},
        {"dpath onto a missing cell of a short row", {"....v", "....", "....."}, {4, 0}},
        {"entrance of a one-row map", {"..E.."}, {2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game_map = make_map(c.rows);
        data.core = 30;
        Enemy enemy(c.at, "imp", 0, 3);
        for (int round = 0; round < 3; ++round) {
            tick(enemy, 31);
            EXPECT_EQ(enemy.pos(), c.at);
            EXPECT_EQ(enemy.last_action, 0);
        }
        // A refused move isn't an arrival: the enemy lives on and no core is lost.
        EXPECT_FALSE(enemy.dead());
        EXPECT_EQ(data.core, 30);
    }
}

}  // namespace
