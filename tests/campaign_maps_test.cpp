// The shipped campaign maps: each one must be playable as it stands, walked from entrance to exit
// the way an enemy walks it, and the campaign must get harder from the first level to the last.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "rules/maps.h"

namespace {

constexpr int campaign_levels = 10;
constexpr int64_t board_side = 20;

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string map_path(int level) {
    return std::string(VORREL_SOURCE_DIR) + "/assets/maps/map_" + std::to_string(level) + ".txt";
}

bool inside(const Map& map, Pos p) {
    return p.y >= 0 && p.y < static_cast<int64_t>(map.raw.size()) && p.x >= 0 &&
           p.x < static_cast<int64_t>(map.raw[static_cast<size_t>(p.y)].size());
}

// The cell an enemy leaves the entrance for: the border it lies on decides, column tests first.
Pos inward_from(const Map& map, Pos e) {
    const auto last = static_cast<int64_t>(map.raw[static_cast<size_t>(e.y)].size()) - 1;
    if (e.x == last) return {e.x - 1, e.y};
    if (e.x == 0) return {e.x + 1, e.y};
    if (e.y == 0) return {e.x, e.y + 1};
    return {e.x, e.y - 1};
}

Pos along_arrow(Pos p, Tile kind) {
    switch (kind) {
        case Tile::rpath: return {p.x + 1, p.y};
        case Tile::lpath: return {p.x - 1, p.y};
        case Tile::dpath: return {p.x, p.y + 1};
        case Tile::upath: return {p.x, p.y - 1};
        default: return p;
    }
}

// Every cell an enemy stands on, entrance and exit included, or why the walk broke off.
struct Walk {
    std::vector<Pos> cells;
    std::string fault;
};

Walk walk_path(const Map& map) {
    Walk walk;
    const auto broken = [&walk](const std::string& why, Pos p) {
        walk.fault = why + " at (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
        return walk;
    };
    Pos p = *map.entrance;
    walk.cells.push_back(p);
    std::set<std::pair<int64_t, int64_t>> seen{{p.x, p.y}};
    Pos next = inward_from(map, p);
    for (;;) {
        if (!inside(map, next)) return broken("leaves the grid", next);
        if (!seen.insert({next.x, next.y}).second) return broken("comes back", next);
        p = next;
        walk.cells.push_back(p);
        if (map.at(p) == Tile::exit) return walk;
        if (!is_path(map.at(p))) return broken(std::string("stops on ") + tile_name(map.at(p)), p);
        next = along_arrow(p, map.at(p));
    }
}

// Floor a tower can be put on (the board's click region is columns 0-18 of rows 1-19) that a
// level-1 tower of range 2 there would reach the path from.
int tower_spots(const Map& map, const std::vector<Pos>& path) {
    int spots = 0;
    for (int64_t row = 1; row < board_side; ++row) {
        for (int64_t column = 0; column < board_side - 1; ++column) {
            if (!inside(map, {column, row}) || map.at({column, row}) != Tile::floor) continue;
            for (const Pos& p : path) {
                const int64_t dx = p.x - column, dy = p.y - row;
                if (dx * dx + dy * dy <= 2) {
                    ++spots;
                    break;
                }
            }
        }
    }
    return spots;
}

// Why a player could misread the route, or empty: the entrance and the exit must lie at least
// three cells apart (the larger of the two distances), and two cells of the route that touch
// side by side must follow one another on it, so every stretch reads as a road one tile wide.
std::string misreading(const std::vector<Pos>& route) {
    const Pos& in = route.front();
    const Pos& out = route.back();
    if (std::max(std::abs(in.x - out.x), std::abs(in.y - out.y)) < 3) return "entrance and exit are close neighbours";
    for (size_t i = 0; i < route.size(); ++i) {
        for (size_t j = i + 2; j < route.size(); ++j) {
            if (std::abs(route[i].x - route[j].x) + std::abs(route[i].y - route[j].y) == 1) {
                return "the route touches itself at (" + std::to_string(route[i].x) + ", " +
                       std::to_string(route[i].y) + ") and (" + std::to_string(route[j].x) + ", " +
                       std::to_string(route[j].y) + ")";
            }
        }
    }
    return "";
}

class CampaignMap : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        text = read_file(map_path(GetParam()));
        ASSERT_FALSE(text.empty()) << map_path(GetParam()) << " is missing or empty";
        std::string error;
        auto read = read_map_text(text, &error);
        ASSERT_TRUE(read.has_value()) << error;
        map = std::move(*read);
    }

    std::string text;
    Map map;
};

TEST_P(CampaignMap, FileIsTwentyLinesOfTwentyWithPlainLineEnds) {
    EXPECT_EQ(text.find('\r'), std::string::npos) << "line ends must be LF";
    EXPECT_EQ(text.back(), '\n');
    ASSERT_EQ(map.raw.size(), 20u);
    for (size_t row = 0; row < map.raw.size(); ++row) EXPECT_EQ(map.raw[row].size(), 20u) << "row " << row;
    EXPECT_EQ(check_playable(map), "");
}

TEST_P(CampaignMap, HasOneEntranceAndOneExitCell) {
    std::vector<Pos> entrances, exits;
    for (size_t row = 0; row < map.raw.size(); ++row) {
        for (size_t column = 0; column < map.raw[row].size(); ++column) {
            const Pos p{static_cast<int64_t>(column), static_cast<int64_t>(row)};
            if (map.at(p) == Tile::entrance) entrances.push_back(p);
            if (map.at(p) == Tile::exit) exits.push_back(p);
        }
    }
    ASSERT_EQ(entrances.size(), 1u);
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_TRUE(map.entrance == entrances[0]);
    EXPECT_TRUE(map.exit == exits[0]);
}

TEST_P(CampaignMap, EnemiesWalkFromEntranceToExitOverEveryArrow) {
    ASSERT_TRUE(map.entrance.has_value());
    const Walk walk = walk_path(map);
    ASSERT_EQ(walk.fault, "");
    EXPECT_TRUE(walk.cells.back() == *map.exit);

    // An arrow off the walk is a leftover of an edit: no enemy ever uses it.
    std::set<std::pair<int64_t, int64_t>> walked;
    for (const Pos& p : walk.cells) walked.insert({p.x, p.y});
    for (size_t row = 0; row < map.raw.size(); ++row) {
        for (size_t column = 0; column < map.raw[row].size(); ++column) {
            const Pos p{static_cast<int64_t>(column), static_cast<int64_t>(row)};
            if (is_path(map.at(p))) {
                EXPECT_TRUE(walked.count({p.x, p.y})) << "stray arrow at (" << column << ", " << row << ")";
            }
        }
    }
}

TEST_P(CampaignMap, RouteReadsAsOneRoadFromEntranceToAFarExit) {
    ASSERT_TRUE(map.entrance.has_value());
    const Walk walk = walk_path(map);
    ASSERT_EQ(walk.fault, "");
    EXPECT_EQ(misreading(walk.cells), "");
}

// The readability rule itself, on small routes drawn as cells in walking order.
TEST(RouteReading, FindsWhatAPlayerWouldMisread) {
    const struct {
        const char* what;
        std::vector<Pos> route;
        std::string fault;
    } cases[] = {
        {"straight road", {{0, 1}, {1, 1}, {2, 1}, {3, 1}}, ""},
        {"exit three rows below", {{1, 0}, {1, 1}, {2, 1}, {2, 2}, {2, 3}}, ""},
        {"exit two cells away", {{0, 1}, {1, 1}, {2, 1}}, "entrance and exit are close neighbours"},
        {"exit beside the entrance", {{0, 2}, {1, 2}, {1, 3}, {1, 4}, {0, 4}, {0, 3}},
         "entrance and exit are close neighbours"},
        {"lane turning back beside itself", {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {3, 2}, {2, 2}, {1, 2}, {1, 3}, {1, 4}},
         "the route touches itself at (1, 1) and (1, 2)"},
        {"lanes one row apart", {{0, 1}, {1, 1}, {2, 1}, {2, 2}, {2, 3}, {1, 3}, {0, 3}, {0, 4}, {0, 5}}, ""},
        {"a staircase", {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {3, 2}, {3, 3}}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(misreading(c.route), c.fault);
    }
}

TEST_P(CampaignMap, HasFloorForTowersWithinReachOfThePath) {
    ASSERT_TRUE(map.entrance.has_value());
    const Walk walk = walk_path(map);
    ASSERT_EQ(walk.fault, "");
    EXPECT_GT(tower_spots(map, walk.cells), 0);
}

INSTANTIATE_TEST_SUITE_P(Levels, CampaignMap, ::testing::Range(1, campaign_levels + 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "map_" + std::to_string(info.param);
                         });

// Later levels give the enemies a shorter walk and the player fewer places to build. Levels may
// vary among themselves; the second half as a whole, and the last level, must be the harder.
TEST(Campaign, GetsHarderFromFirstLevelToLast) {
    std::vector<size_t> lengths;
    std::vector<int> spots;
    for (int level = 1; level <= campaign_levels; ++level) {
        std::string error;
        auto map = read_map_text(read_file(map_path(level)), &error);
        ASSERT_TRUE(map && map->entrance) << "map_" << level << ": " << error;
        const Walk walk = walk_path(*map);
        ASSERT_EQ(walk.fault, "") << "map_" << level;
        lengths.push_back(walk.cells.size());
        spots.push_back(tower_spots(*map, walk.cells));
    }
    const auto half = [](const auto& values, size_t from) {
        double sum = 0;
        for (size_t i = from; i < from + campaign_levels / 2; ++i) sum += static_cast<double>(values[i]);
        return sum;
    };
    EXPECT_LT(lengths.back(), lengths.front());
    EXPECT_LT(spots.back(), spots.front());
    EXPECT_LT(half(lengths, campaign_levels / 2), half(lengths, 0));
    EXPECT_LT(half(spots, campaign_levels / 2), half(spots, 0));
}

}  // namespace
