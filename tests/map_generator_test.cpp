// The random map generator: scripted draws for the edge cases, many free runs for its promises.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <random>
#include <set>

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
#include "rules/maps.h"
#include "platform/random.h"

// Lets failures show positions as (column, row).
void PrintTo(const Pos& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }

namespace {

// Indices into the generator's two direction lists; note the lists differ in order.
constexpr int64_t corridor_down = 0, corridor_up = 1, corridor_right = 2, corridor_left = 3;
constexpr int64_t walker_down = 0, walker_up = 1, walker_left = 2, walker_right = 3;

// The draws of one create_map, written in the order the generator takes them.
struct Script {
    std::vector<int64_t> draws;

    // b_index picks from [0, 19]; swapped turns (a, b) into (b, a).
    Script& entrance(int64_t a, int64_t b_index, bool swapped) {
        draws.insert(draws.end(), {a, b_index});
        draws.insert(draws.end(), swapped ? std::initializer_list<int64_t>{1, 0} : std::initializer_list<int64_t>{0, 1});
        return *this;
    }
    Script& corridor(int64_t len, int64_t dir) {
        draws.insert(draws.end(), {len, dir});
        return *this;
    }
    Script& corridors(int count, int64_t dir) {
        for (int i = 0; i < count; ++i) corridor(2 + i % 5, dir);
        return *this;
    }
    Script& walker(Pos start) {
        draws.insert(draws.end(), {start.x, start.y});
        return *this;
    }
    Script& jump(int64_t draw, Pos to) {
        draws.insert(draws.end(), {draw, to.x, to.y});
        return *this;
    }
    Script& move(int64_t draw, int64_t dir) {
        draws.insert(draws.end(), {draw, dir});
        return *this;
    }
    // Walks the water walker over 40 given floor cells by jumps; the last pass still draws.
    Script& water_at(const std::vector<Pos>& cells) {
        walker(cells.at(0));
        for (size_t i = 1; i <= cells.size(); ++i) jump(1 + i % 10, cells[i % cells.size()]);
        return *this;
    }
};

// Forty cells of rows 5 to 7, away from every scripted path below.
std::vector<Pos> water_cells() {
    std::vector<Pos> cells;
    for (int64_t y = 5; y <= 7; ++y)
        for (int64_t x = 1; x <= 18 && cells.size() < 40; ++x) cells.push_back({x, y});
    return cells;
}

const Map& generate(const Script& script) {
    ScriptedRandom source(script.draws);
    {
        RandomScope scope(source);
        create_map();
    }
    EXPECT_EQ(source.remaining(), 0u) << "draws left over";
    return *game_map;
}

Tile at(const Map& map, int64_t x, int64_t y) { return map.at(Pos{x, y}); }

int count_of(const Map& map, bool (*pick)(Tile)) {
    int n = 0;
    for (const auto& row : map.raw)
        for (Tile t : row) n += pick(t);
    return n;
}
bool is_water(Tile t) { return t == Tile::water; }

std::set<std::pair<int64_t, int64_t>> water_set(const Map& map) {
    std::set<std::pair<int64_t, int64_t>> out;
    for (size_t y = 0; y < map.raw.size(); ++y)
        for (size_t x = 0; x < map.raw[y].size(); ++x)
            if (map.raw[y][x] == Tile::water) out.insert({static_cast<int64_t>(x), static_cast<int64_t>(y)});
    return out;
}

struct EntranceCase {
    const char* name;
    int64_t a;
    int64_t b_index;
    bool swapped;
    Pos entrance;
    int64_t inward;  // the corridor direction that leaves the border
    int64_t back;    // the one that runs into the new arrow
    Tile arrow;
    Pos arrow_at;
    Pos exit;
};

// One inward corridor of length 2, then 19 that cannot move: one arrow, exit two cells in.
TEST(CreateMap, EntranceFromTheDrawsAndAShortestPath) {
    const std::vector<EntranceCase> cases = {
        {"a 17, b 19 kept: bottom row", 17, 1, false, {17, 19}, corridor_up, corridor_down, Tile::upath,
         {17, 18}, {17, 17}},
        {"a 17, b 19 swapped: right border", 17, 1, true, {19, 17}, corridor_left, corridor_right, Tile::lpath,
         {18, 17}, {17, 17}},
        {"a 1, b 0 kept: top row", 1, 0, false, {1, 0}, corridor_down, corridor_up, Tile::dpath, {1, 1}, {1, 2}},
        {"a 1, b 0 swapped: left border", 1, 0, true, {0, 1}, corridor_right, corridor_left, Tile::rpath,
         {1, 1}, {2, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reset_state();
        const Map& map = generate(
            Script().entrance(c.a, c.b_index, c.swapped).corridor(2, c.inward).corridors(19, c.back).water_at(water_cells()));
        ASSERT_EQ(map.raw.size(), 20u);
        EXPECT_EQ(map.entrance, std::optional<Pos>(c.entrance));
        EXPECT_EQ(map.exit, std::optional<Pos>(c.exit));
        EXPECT_EQ(map.at(c.entrance), Tile::entrance);
        EXPECT_EQ(map.at(c.arrow_at), c.arrow);
        EXPECT_EQ(map.at(c.exit), Tile::exit);
        EXPECT_EQ(count_of(map, is_path), 1);
        EXPECT_EQ(step_from(map, c.entrance), c.arrow_at);
        EXPECT_EQ(step_from(map, c.arrow_at), c.exit);
        EXPECT_EQ(count_of(map, is_water), 40);
        EXPECT_EQ(check_playable(map), "");
    }
}

TEST(CreateMap, NoCorridorPointingInwardLeavesTheExitOnTheEntrance) {
    reset_state();
    Script script;
    script.entrance(5, 0, false);  // (5, 0): only "dpath" leads in
    for (int i = 0; i < 20; ++i) script.corridor(6, std::vector<int64_t>{corridor_up, corridor_left, corridor_right}[i % 3]);
    const Map& map = generate(script.water_at(water_cells()));
    EXPECT_EQ(map.entrance, std::optional<Pos>(Pos{5, 0}));
    EXPECT_EQ(map.exit, map.entrance);
    EXPECT_EQ(at(map, 5, 0), Tile::exit);
    EXPECT_EQ(count_of(map, is_path), 0);
    EXPECT_EQ(count_of(map, [](Tile t) { return t == Tile::entrance; }), 0);
    EXPECT_EQ(at(map, 4, 0), Tile::wall);
    EXPECT_EQ(at(map, 6, 0), Tile::wall);
    EXPECT_EQ(check_playable(map), "");
}

TEST(CreateMap, EveryCorridorAfterTheFirstStepTurnsTheHeadsCell) {
    // Down 3 from (5, 0) to (5, 3); "up" is blocked at once by the arrow below; then:
    struct Case {
        const char* name;
        std::vector<std::pair<int64_t, int64_t>> rest;  // the 18 corridors after those two
        Tile head_cell;                                 // what (5, 3) ends as
        Pos exit;
    };
    std::vector<std::pair<int64_t, int64_t>> right_then_blocked = {{2, corridor_right}};
    for (int i = 0; i < 17; ++i) right_then_blocked.push_back({3, corridor_left});  // runs into (6, 3)
    const std::vector<Case> cases = {
        {"a later corridor moves and its direction stays", right_then_blocked, Tile::rpath, {7, 3}},
        {"no later corridor moves", std::vector<std::pair<int64_t, int64_t>>(18, {4, corridor_up}), Tile::exit,
         {5, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reset_state();
        Script script;
        script.entrance(5, 0, false).corridor(3, corridor_down).corridor(5, corridor_up);
        for (const auto& [len, dir] : c.rest) script.corridor(len, dir);
        const Map& map = generate(script.water_at(water_cells()));
        EXPECT_EQ(at(map, 5, 1), Tile::dpath);
        EXPECT_EQ(at(map, 5, 2), Tile::dpath);
        EXPECT_EQ(at(map, 5, 3), c.head_cell);
        EXPECT_EQ(map.exit, std::optional<Pos>(c.exit));
        // The arrows lead from the entrance to the exit.
        Pos p{5, 0};
        for (int i = 0; i < 10 && p != c.exit; ++i) p = step_from(map, p);
        EXPECT_EQ(p, c.exit);
        EXPECT_EQ(check_playable(map), "");
    }
}

TEST(CreateMap, WaterWalkerStaysInsideJumpsOnTenAndMovesOnEleven) {
    reset_state();
    Script script;
    script.entrance(5, 0, false).corridors(20, corridor_up);  // no path: the whole inside is floor
    script.walker({1, 10});
    script.move(11, walker_left);   // (1, 10) turns to water, then stays put at the left edge
    script.move(100, walker_right); // (1, 10) is tested again: already water, not counted twice
    for (int x = 2; x < 18; ++x) script.move(11, walker_right);  // (2..17, 10)
    script.move(11, walker_right);  // (18, 10), and the right edge holds it there
    script.jump(10, {1, 12});       // (18, 10) tested again; 10 jumps
    for (int x = 1; x < 18; ++x) script.move(50, walker_right);  // (1..17, 12)
    script.jump(1, {1, 14});        // (18, 12)
    for (int x = 1; x < 4; ++x) script.move(11, walker_right);   // (1..3, 14)
    script.move(12, walker_up);     // (4, 14) is the 40th, and its pass still draws
    const Map& map = generate(script);

    std::set<std::pair<int64_t, int64_t>> expected;
    for (int64_t x = 1; x <= 18; ++x) expected.insert({x, 10});
    for (int64_t x = 1; x <= 18; ++x) expected.insert({x, 12});
    for (int64_t x = 1; x <= 4; ++x) expected.insert({x, 14});
    EXPECT_EQ(water_set(map), expected);
}

struct WalkerCase {
    const char* name;
    Pos start;
    std::vector<int64_t> moves;  // one step each, drawn 11 (no jump)
    std::vector<Pos> water;      // the cells the walk turns to water, in order
};

// Each entry of the walker's list moves it its own way, and it keeps to rows and columns 1 to
// 18: a step onto the border leaves it where it stood.
TEST(CreateMap, WaterWalkerStepsByItsListAndKeepsOffTheBorderRows) {
    const std::vector<WalkerCase> cases = {
        {"down", {5, 10}, {walker_down}, {{5, 10}, {5, 11}}},
        {"up", {5, 10}, {walker_up}, {{5, 10}, {5, 9}}},
        {"left", {5, 10}, {walker_left}, {{5, 10}, {4, 10}}},
        {"right", {5, 10}, {walker_right}, {{5, 10}, {6, 10}}},
        {"up at row 1 stays, then down", {5, 1}, {walker_up, walker_down}, {{5, 1}, {5, 2}}},
        {"down at row 18 stays, then up", {5, 18}, {walker_down, walker_up}, {{5, 18}, {5, 17}}},
    };
    // The other cells come by jumps, in rows 3 to 6 where no case walks.
    std::vector<Pos> fillers;
    for (int64_t y = 3; y <= 6; ++y)
        for (int64_t x = 1; x <= 18; ++x) fillers.push_back({x, y});
    for (const WalkerCase& c : cases) {
        SCOPED_TRACE(c.name);
        reset_state();
        Script script;
        script.entrance(5, 0, false).corridors(20, corridor_up);  // no path: the inside is floor
        script.walker(c.start);
        for (int64_t dir : c.moves) script.move(11, dir);
        const size_t rest = 40 - c.water.size();
        for (size_t i = 0; i < rest; ++i) script.jump(1, fillers[i]);
        script.jump(1, fillers[0]);  // the pass of the 40th cell still draws
        const Map& map = generate(script);

        std::set<std::pair<int64_t, int64_t>> expected;
        for (const Pos& p : c.water) expected.insert({p.x, p.y});
        for (size_t i = 0; i < rest; ++i) expected.insert({fillers[i].x, fillers[i].y});
        EXPECT_EQ(water_set(map), expected);
    }
}

// The 68 border cells the entrance may take: places 1 to 17 along each side.
std::set<std::pair<int64_t, int64_t>> allowed_entrances() {
    std::set<std::pair<int64_t, int64_t>> cells;
    for (int64_t i = 1; i <= 17; ++i) {
        cells.insert({i, 0});
        cells.insert({i, 19});
        cells.insert({0, i});
        cells.insert({19, i});
    }
    return cells;
}

bool on_border(Pos p) { return p.x == 0 || p.y == 0 || p.x == 19 || p.y == 19; }

// A seed of the real draws; VORREL_GENERATOR_SEED repeats a run that failed.
uint64_t generator_seed() {
    if (const char* given = std::getenv("VORREL_GENERATOR_SEED")) return std::strtoull(given, nullptr, 10);
    return std::random_device{}();
}

TEST(CreateMap, EveryFreeRunGivesAPlayableMap) {
    reset_state();
    const uint64_t seed = generator_seed();
    std::printf("generator seed %llu (VORREL_GENERATOR_SEED=%llu repeats this run)\n",
                static_cast<unsigned long long>(seed), static_cast<unsigned long long>(seed));
    SCOPED_TRACE("VORREL_GENERATOR_SEED=" + std::to_string(seed));
    SeededRandom source(seed);
    RandomScope scope(source);
    const auto allowed = allowed_entrances();
    ASSERT_EQ(allowed.size(), 68u);
    std::set<std::pair<int64_t, int64_t>> seen;
    for (int run = 0; run < 2000; ++run) {
        SCOPED_TRACE(run);
        create_map();
        const Map& map = *game_map;
        ASSERT_EQ(map.raw.size(), 20u);
        for (const auto& row : map.raw) ASSERT_EQ(row.size(), 20u);
        ASSERT_TRUE(map.entrance && map.exit);
        const Pos entrance = *map.entrance;
        const Pos exit = *map.exit;
        ASSERT_TRUE(allowed.count({entrance.x, entrance.y})) << entrance.x << "," << entrance.y;
        seen.insert({entrance.x, entrance.y});
        EXPECT_EQ(count_of(map, is_water), 40);

        for (int64_t y = 0; y < 20; ++y) {
            for (int64_t x = 0; x < 20; ++x) {
                if (on_border({x, y}) && Pos{x, y} != entrance) {
                    ASSERT_EQ(at(map, x, y), Tile::wall);
                }
            }
        }

        const int arrows = count_of(map, is_path);
        if (map.at(entrance) == Tile::exit) {
            EXPECT_EQ(exit, entrance);
            EXPECT_EQ(arrows, 0);
        } else {
            ASSERT_EQ(map.at(entrance), Tile::entrance);
            EXPECT_FALSE(on_border(exit));
            // Follow the arrows: every one is visited once, and they end on the exit.
            Pos p = step_from(map, entrance);
            EXPECT_NE(p, exit) << "the exit is next to the entrance";
            int visited = 0;
            while (is_path(map.at(p)) && visited <= arrows) {
                p = step_from(map, p);
                ++visited;
            }
            EXPECT_EQ(p, exit);
            EXPECT_EQ(visited, arrows);
            EXPECT_LE(arrows, 119);
        }
        EXPECT_EQ(check_playable(map), "");
    }
    EXPECT_EQ(seen, allowed) << "some allowed entrance never came up in 2000 maps";
}

}  // namespace
