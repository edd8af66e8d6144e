// The map reader, the playability checks, one enemy step, and loading a level's file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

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
#include "test_support.h"

namespace {

// One letter per tile kind so that grids read like the files; E is an entrance, X an exit.
char code_of(Tile kind) {
    switch (kind) {
        case Tile::wall: return '#';
        case Tile::floor: return '.';
        case Tile::water: return 'w';
        case Tile::upath: return '^';
        case Tile::dpath: return 'v';
        case Tile::lpath: return '<';
        case Tile::rpath: return '>';
        case Tile::entrance: return 'E';
        case Tile::exit: return 'X';
    }
    // Reached only by a value that matches none of the cases above, since each of them returns. It
    // is not a tile character, so it cannot pass for a real tile in a comparison.
    return '?';
}

// Inverts code_of by trying each kind from 0 up to tile_kind_count, so the letters are written
// down in one place. This needs the enumerators to be numbered without gaps from 0. An unknown
// letter throws, so a typing slip in a test grid ends the test instead of becoming some tile.
Tile tile_of_code(char c) {
    for (int k = 0; k < tile_kind_count; ++k) {
        if (code_of(static_cast<Tile>(k)) == c) return static_cast<Tile>(k);
    }
    throw std::invalid_argument(std::string("no tile for code ") + c);
}

// Turns the rows back into letters, each at its own length, so an empty row becomes "". Only
// map.raw is covered: a test that cares about the entrance or exit position has to compare those
// as well.
std::vector<std::string> codes(const Map& map) {
    std::vector<std::string> rows;
    for (const auto& row : map.raw) {
        std::string line;
        for (Tile t : row) line += code_of(t);
        rows.push_back(line);
    }
    return rows;
}

// A grid exactly as written, no border rule: for stepping tests.
Map grid(const std::vector<std::string>& rows) {
    // The recorded entrance and exit stay as a new Map has them, even when a row holds E or X. A
    // test that needs a position must set it, as the route tests do.
    Map map;
    for (const auto& line : rows) {
        std::vector<Tile> row;
        for (char c : line) row.push_back(tile_of_code(c));
        map.raw.push_back(row);
    }
    return map;
}

// The ending goes between lines only: {"a", "b"} gives "a\nb". Callers that want a final ending
// append it themselves.
std::string join(const std::vector<std::string>& lines, const std::string& ending = "\n") {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) text += (i ? ending : "") + lines[i];
    return text;
}

// A refused text records a failure with the reader's reason and yields an empty Map, so the caller
// can carry on comparing without touching an empty optional.
Map read_ok(const std::string& text) {
    std::string error;
    std::optional<Map> map = read_map_text(text, &error);
    EXPECT_TRUE(map.has_value()) << error;
    return map.value_or(Map{});
}

// Positions are compared as text, so a failed check prints coordinates and two unset positions
// compare equal as "none". A plain Pos converts to the optional, which lets callers pass either.
std::string show(const std::optional<Pos>& p) {
    return p ? "(" + std::to_string(p->x) + ", " + std::to_string(p->y) + ")" : "none";
}

// ---- the reader ----

struct ReadCase {
    const char* name;
    std::string text;
    // Expected letters after the border arrows have been marked, so E and X may stand here where
    // the text has an arrow.
    std::vector<std::string> rows;
    std::optional<Pos> entrance;
    std::optional<Pos> exit;
};

// Positions are {x, y}, both counted from 0. In "v\n\n^" the v makes (0,0) an entrance, then the ^
// on the last line makes (0,2) one too. Both cells become E, but the recorded position is the
// later one. In the ragged case the sixth character of ".....>" ends its own line, so the exit is
// at x = 5 although other lines are shorter.
TEST(ReadMapText, BuildsGridAndMarksBorderArrows) {
    const std::vector<ReadCase> cases = {
        {"empty text has no rows", "", {}, {}, {}},
        {"a lone line ending is one empty line", "\n", {""}, {}, {}},
        {"two endings in a row give an empty row", "v\n\n^", {"E", "", "E"}, Pos{0, 2}, {}},
        {"LF then CR are two endings", "v\n\r^", {"E", "", "E"}, Pos{0, 2}, {}},
        {"CR CR are two endings", "v\r\r^", {"E", "", "E"}, Pos{0, 2}, {}},
        {"a final ending adds no row, a second one adds one", "v\n\n", {"E", ""}, Pos{0, 0}, {}},
        {"first line: v is entrance, ^ is exit, sideways arrows stay even in corners",
         ">v^<\n....\n....", {">EX<", "....", "...."}, Pos{1, 0}, Pos{2, 0}},
        {"last line: arrows swapped, v at its start is the exit, < at its end stays",
         "....\n....\nv^.<", {"....", "....", "XE.<"}, Pos{1, 2}, Pos{0, 2}},
        {"last line: > at its start stays", "....\n....\n>..^", {"....", "....", ">..E"}, Pos{3, 2}, {}},
        {"middle lines: > first or < last is entrance, < first or > last is exit",
         "....\n>..<\n<..>\n....", {"....", "E..E", "X..X", "...."}, Pos{3, 1}, Pos{3, 2}},
        {"middle lines: vertical arrows at the ends and inner arrows stay",
         "....\nv<>^\n.^v.\n....", {"....", "v<>^", ".^v.", "...."}, {}, {}},
        {"a one-character middle line is looked at as a first character only",
         "...\n<\n>\n...", {"...", "X", "E", "..."}, Pos{0, 2}, Pos{0, 1}},
        {"ragged lines: each line's own end counts",
         "....\n.<\n.....>\n>...\n....", {"....", ".E", ".....X", "E...", "...."}, Pos{0, 3}, Pos{5, 2}},
        {"a single line is a first line", "v.^>", {"E.X>"}, Pos{0, 0}, Pos{2, 0}},
        {"two lines: first and last line rules", "^v\nv^", {"XE", "XE"}, Pos{1, 1}, Pos{0, 1}},
        {"the last entrance and exit win, earlier cells stay", "v^v^\n....\n....",
         {"EXEX", "....", "...."}, Pos{2, 0}, Pos{3, 0}},
        {"every tile character", "#.w\n#^#\n.v<.\n#>#\n...", {"#.w", "#^#", ".v<.", "#>#", "..."}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Map map = read_ok(c.text);
        EXPECT_EQ(codes(map), c.rows);
        EXPECT_EQ(show(map.entrance), show(c.entrance));
        EXPECT_EQ(show(map.exit), show(c.exit));
    }
}

TEST(ReadMapText, EveryLineEndingGivesTheSameMap) {
    // Entrances at (1,0) and (0,1), exits at (2,1) and (1,2): the later one of each wins.
    const std::vector<std::string> lines = {"#v#", ">.>", "#v#"};
    const std::vector<std::string> expected = {"#E#", "E.X", "#X#"};
    // CR LF has to count as one ending; taken as two it would put an empty row between the lines
    // and the three expected rows would not match. NEL, LS and PS are given as their UTF-8 bytes,
    // two or three each.
    const std::vector<std::pair<const char*, std::string>> endings = {
        {"LF", "\n"},   {"CR LF", "\r\n"},  {"CR", "\r"},   {"VT", "\v"},
        {"FF", "\f"},   {"0x1C", "\x1c"},   {"0x1D", "\x1d"}, {"0x1E", "\x1e"},
        {"NEL", "\xc2\x85"}, {"LS", "\xe2\x80\xa8"}, {"PS", "\xe2\x80\xa9"},
    };
    for (const auto& [name, ending] : endings) {
        // If a final ending added a row, the last "#v#" would become a middle line, its v would
        // stay an inner arrow, and the exit at (1,2) would be lost.
        for (const bool final_ending : {false, true}) {
            SCOPED_TRACE(std::string(name) + (final_ending ? " with a final ending" : ""));
            const Map map = read_ok(join(lines, ending) + (final_ending ? ending : ""));
            EXPECT_EQ(codes(map), expected);
            EXPECT_EQ(show(map.entrance), show(Pos{0, 1}));
            EXPECT_EQ(show(map.exit), show(Pos{1, 2}));
        }
    }
    SCOPED_TRACE("mixed endings");
    // The escape \x1e stops at '#' because that is no hex digit. A letter from a to f or a digit
    // there would be taken into the escape.
    EXPECT_EQ(codes(read_ok("#v#\r\n>.>\x1e#v#\r")), expected);
}

TEST(ReadMapText, RefusesCharactersOutsideTheFormat) {
    // Lines and columns count from 1, and columns count characters, not bytes. Visible characters
    // and the blank appear in quotes, other decoded ones as U+ and hex digits, and undecodable
    // bytes as 0x and two digits. The text with a NUL inside gives its length, since a plain
    // literal would be cut off after the first '#'.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"#x#", "line 1, column 2: unknown character 'x'"},
        {"##\n##\n#.W", "line 3, column 3: unknown character 'W'"},
        {"ab", "line 1, column 1: unknown character 'a'"},                // the first one is named
        {"...\r\n.. ", "line 2, column 3: unknown character ' '"},         // trailing blank
        {"#\t#", "line 1, column 2: unknown character U+0009"},
        {std::string("#\0#", 3), "line 1, column 2: unknown character U+0000"},
        {"\x1f", "line 1, column 1: unknown character U+001F"},            // next to the line enders
        {"\xef\xbb\xbf#", "line 1, column 1: unknown character U+FEFF"},   // a byte order mark
        {"#\xc3\xa9", "line 1, column 2: unknown character U+00E9"},
        {"#\xe2\x80\xa7", "line 1, column 2: unknown character U+2027"},   // just below LS
        {"#\xe2\x80\xaa", "line 1, column 2: unknown character U+202A"},   // just above PS
        {"##\xe2\x80\xa8#x", "line 2, column 2: unknown character 'x'"},  // LS counts as a line end
        {"#\x85", "line 1, column 2: invalid UTF-8 byte 0x85"},            // NEL only when decoded
        {"#\xff#", "line 1, column 2: invalid UTF-8 byte 0xFF"},
        {"#\xc2", "line 1, column 2: invalid UTF-8 byte 0xC2"},            // cut off at the end
        {"#\xe2\x80\n#", "line 1, column 2: invalid UTF-8 byte 0xE2"},     // cut off by a line end
        {"\xc0\xaf", "line 1, column 1: invalid UTF-8 byte 0xC0"},         // overlong
        {"\xed\xa0\x80", "line 1, column 1: invalid UTF-8 byte 0xED"},     // an encoded surrogate
        {"\xf4\x90\x80\x80", "line 1, column 1: invalid UTF-8 byte 0xF4"}, // past U+10FFFF
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(message);
        std::string error;
        EXPECT_FALSE(read_map_text(text, &error).has_value());
        EXPECT_EQ(error, message);
    }
    // The reason is optional: with a null pointer the text must still be refused, with nothing to
    // write the message to.
    EXPECT_FALSE(read_map_text("?", nullptr).has_value());
}

TEST(SplitMapLines, KeepsInvalidBytesApartAndFindsLineEndsAfterThem) {
    const auto lines = split_map_lines("a\xe2\x80\n\xf0\x9f\x98\x80");
    // This must stop the test on failure, because the lines below index both elements.
    ASSERT_EQ(lines.size(), 2u);
    // Each undecodable byte becomes 0xDC00 plus its value: 0xE2 gives 0xDCE2 and 0x80 gives
    // 0xDC80. Those values lie in the surrogate range, which valid UTF-8 cannot encode, so they
    // never collide with a real character. The LF after the broken sequence still ends the line.
    EXPECT_EQ(lines[0], (std::u32string{U'a', 0xDCE2, 0xDC80}));
    // The four bytes f0 9f 98 80 decode to one element, not four.
    EXPECT_EQ(lines[1], std::u32string{0x1F600});
}

// ---- playability ----

// Entrance at (5,0), a straight column of arrows down to the exit at (5,19).
std::vector<std::string> straight_rows() {
    // These are file characters, not E and X: the reader makes the entrance and exit out of the v
    // in the first and last rows. Each row has 20 characters, with the arrow at index 5.
    std::vector<std::string> rows(20, "#....v.............#");
    rows.front() = rows.back() = "#####v##############";
    return rows;
}

struct PlayCase {
    const char* name;
    // Runs on the rows before they are joined and read, so the border marking sees the edited
    // text.
    std::function<void(std::vector<std::string>&)> edit_text;
    // What check_playable must return; an empty string means the map can be played.
    std::string reason;
    // Runs on the map after reading, for states that no text can produce, such as an exit at
    // (-1,3). Most cases leave it empty.
    std::function<void(Map&)> edit_map = nullptr;
};

TEST(CheckPlayable, NamesTheFirstReasonAMapCannotBePlayed) {
    const std::vector<PlayCase> cases = {
        {"the straight path", [](auto&) {}, ""},
        {"no lines", [](auto& r) { r.clear(); }, "it has 0 lines, not 20"},
        {"19 lines", [](auto& r) { r.erase(r.begin() + 3); }, "it has 19 lines, not 20"},
        {"21 lines", [](auto& r) { r.insert(r.begin() + 3, r[3]); }, "it has 21 lines, not 20"},
        {"a long middle line", [](auto& r) { r[7] += "#"; }, "line 8 is 21 characters long, longer than 20"},
        {"a long top line", [](auto& r) { r[0] += "#"; }, "line 1 is 21 characters long, longer than 20"},
        {"a short bottom line", [](auto& r) { r[19].resize(18); },
         "line 20 is 18 characters long, shorter than 19"},
        {"a short second line", [](auto& r) { r[1].resize(18); },
         "line 2 is 18 characters long, shorter than 19"},
        {"19 characters are enough",
         [](auto& r) {
             // Cuts the wall at index 19 from the top, a middle and the bottom line. The path runs
             // in column 5, so it is untouched, and 19 is the shortest length accepted.
             r[0].resize(19);
             r[10].resize(19);
             r[19].resize(19);
         },
         ""},
        {"a short top line", [](auto& r) { r[0] = "#####v#"; }, "line 1 is 7 characters long, shorter than 19"},
        {"no entrance", [](auto& r) { r[0][5] = '#'; },
         "it has no entrance (an arrow on the border that points in)"},
        {"no exit", [](auto& r) { r[19][5] = '#'; }, "it has no exit (an arrow on the border that points out)"},
        {"neither: the entrance is named", [](auto& r) { r[0][5] = r[19][5] = '#'; },
         "it has no entrance (an arrow on the border that points in)"},
        {"a path that ends on floor", [](auto& r) { r[10][5] = '.'; },
         "line 11, column 6: the path from the entrance ends on floor, short of the exit"},
        {"a path that ends on water", [](auto& r) { r[10][5] = 'w'; },
         "line 11, column 6: the path from the entrance ends on water, short of the exit"},
        {"a path that ends on a wall", [](auto& r) { r[10][5] = '#'; },
         "line 11, column 6: the path from the entrance ends on wall, short of the exit"},
        {"an arrow turns the path onto floor beside it", [](auto& r) { r[4][5] = '>'; },
         "line 5, column 7: the path from the entrance ends on floor, short of the exit"},
        {"a path back onto the entrance loops", [](auto& r) { r[1][5] = '^'; },
         "line 1, column 6: the path from the entrance comes back here and never reaches the exit"},
        {"a loop of arrows",
         [](auto& r) {
             r[3] = "#....>v............#";
             r[4] = "#....^<............#";
         },
         "line 4, column 6: the path from the entrance comes back here and never reaches the exit"},
        {"a path that reaches the exit after turns",
         [](auto& r) {
             r[3] = "#....>>>>v..........#";
             // The row written above has 21 characters, which would be refused as too long;
             // cutting it to 20 drops the closing wall and leaves the path alone.
             r[3].resize(20);
             for (int y = 4; y <= 18; ++y) r[y] = "#........v.........#";
             // The path now comes down in column 9, so the exit has to move there from column 5.
             r[19] = "#########v##########";
         },
         ""},
        {"an arrow off the right edge of the top line",
         [](auto& r) {
             // The walk goes right along row 1 to (18,1), up to (18,0) and right to (19,0), whose
             // arrow points past the edge. Sideways arrows in the top line stay arrows, so no exit
             // stops it there.
             r[1] = "#....>>>>>>>>>>>>>^#";
             r[0] = "#####v############>>";
         },
         "line 1, column 20: an enemy on this '>' would step off the map"},
        {"an arrow onto the missing cell of a short bottom line",
         [](auto& r) {
             // With 19 characters the bottom line passes the length check and keeps its exit at
             // (5,19), but has no cell at index 19. The path runs down column 19 and its last
             // arrow, at (19,18), points at that gap.
             r[19].resize(19);
             r[1] = "#....>>>>>>>>>>>>>>v";
             for (int y = 2; y <= 18; ++y) r[y][19] = 'v';
         },
         "line 19, column 20: an enemy on this 'v' would step off the map"},
        {"an entrance alone on its line", [](auto& r) { r[0] = "v"; },
         "line 1 is 1 characters long, shorter than 19"},
        {"an arrow off the top", [](auto&) {},
         "line 1, column 7: an enemy on this '^' would step off the map",
         [](Map& m) {
             // Set on the map because the reader would turn a ^ in the top line into an exit. The
             // walk goes (5,0), (5,1), (6,1), (6,0) and then off the top.
             m.raw[1][5] = Tile::rpath;
             m.raw[1][6] = Tile::upath;
             m.raw[0][6] = Tile::upath;
         }},
        {"an entrance position outside the grid", [](auto&) {}, "its entrance is not on the map",
         [](Map& m) { m.entrance = Pos{20, 3}; }},
        {"an exit position outside the grid", [](auto&) {}, "its exit is not on the map",
         [](Map& m) { m.exit = Pos{-1, 3}; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> rows = straight_rows();
        c.edit_text(rows);
        Map map = read_ok(join(rows));
        // Calling an empty std::function throws, so cases without a map edit must be skipped here.
        if (c.edit_map) c.edit_map(map);
        EXPECT_EQ(check_playable(map), c.reason);
    }
}

// ---- one enemy step ----

struct StepCase {
    const char* name;
    std::vector<std::string> rows;
    Pos from;
    // Equal to from where the enemy must stay put.
    Pos to;
};

TEST(StepFrom, MovesByTheTileAndNeverLeavesTheGrid) {
    const std::vector<std::string> three = {"...", "...", "..."};
    // An entrance alone in its row sits at that row's last index, so the first rule applies and
    // sends it left to column -1; the move is refused and it stays. The one at (1,0) over a short
    // row is sent down to (1,1), which that row lacks, so it stays too.
    const std::vector<StepCase> cases = {
        {"rpath", {"...", ".>.", "..."}, {1, 1}, {2, 1}},
        {"lpath", {"...", ".<.", "..."}, {1, 1}, {0, 1}},
        {"dpath", {"...", ".v.", "..."}, {1, 1}, {1, 2}},
        {"upath", {"...", ".^.", "..."}, {1, 1}, {1, 0}},
        {"floor", three, {1, 1}, {1, 1}},
        {"wall", {"...", ".#.", "..."}, {1, 1}, {1, 1}},
        {"water", {"...", ".w.", "..."}, {1, 1}, {1, 1}},
        {"exit", {"...", ".X.", "..."}, {1, 1}, {1, 1}},
        // The entrance rule: last index of its row, then column 0, then row 0, else up.
        {"entrance top-right corner goes left", {"..E", "...", "..."}, {2, 0}, {1, 0}},
        {"entrance top-left corner goes right", {"E..", "...", "..."}, {0, 0}, {1, 0}},
        {"entrance bottom-left corner goes right", {"...", "...", "E.."}, {0, 2}, {1, 2}},
        {"entrance bottom-right corner goes left", {"...", "...", "..E"}, {2, 2}, {1, 2}},
        {"entrance at the end of its own shorter row goes left", {".....", "..E", "....."}, {2, 1}, {1, 1}},
        {"entrance not at the end of its longer row goes up", {"...", "..E.", "..."}, {2, 1}, {2, 0}},
        {"entrance in the top row goes down", {".E.", "...", "..."}, {1, 0}, {1, 1}},
        {"entrance in the bottom row goes up", {"...", "...", ".E."}, {1, 2}, {1, 1}},
        {"entrance inside goes up", {"...", ".E.", "..."}, {1, 1}, {1, 0}},
        // Refused moves leave the enemy where it is.
        {"upath in the top row", {".^.", "...", "..."}, {1, 0}, {1, 0}},
        {"dpath in the bottom row", {"...", "...", ".v."}, {1, 2}, {1, 2}},
        {"lpath in column 0", {"...", "<..", "..."}, {0, 1}, {0, 1}},
        {"rpath in the last column", {"...", "..>", "..."}, {2, 1}, {2, 1}},
        {"dpath onto a missing cell", {"...", "..v", ".."}, {2, 1}, {2, 1}},
        {"upath onto a missing cell", {".", ".^.", "..."}, {1, 1}, {1, 1}},
        {"entrance alone in its row", {"...", "E", "..."}, {0, 1}, {0, 1}},
        {"entrance in the top row over a short row", {".E.", ".", "..."}, {1, 0}, {1, 0}},
        {"a position off the grid", three, {5, -1}, {5, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows go through grid, not the reader, which would turn a '<' at the start of a
        // middle line into an exit and leave nothing to test in column 0.
        const Pos to = step_from(grid(c.rows), c.from);
        EXPECT_EQ(show(to), show(c.to));
    }
}

// The route the tools walk: entrance first, exit left out, ending where the walk stops or, for a
// circle, after one step per cell.
TEST(RouteFromEntrance, FollowsTheArrowsAndEndsWhereTheWalkEnds) {
    const struct {
        const char* name;
        std::vector<std::string> rows;
        std::vector<Pos> route;
    } cases[] = {
        {"to the exit", {"E>v", "..v", "..X"}, {{0, 0}, {1, 0}, {2, 0}, {2, 1}}},
        {"stops on floor, where the enemy stays", {"E>.", "...", "..."}, {{0, 0}, {1, 0}, {2, 0}}},
        {"no entrance", {"...", ".>X", "..."}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Map map = grid(c.rows);
        // Records the E cell as the entrance, which grid does not do. Without an E the position
        // stays unset and the route must be empty.
        for (int y = 0; y < static_cast<int>(map.raw.size()); ++y) {
            for (int x = 0; x < static_cast<int>(map.raw[static_cast<size_t>(y)].size()); ++x) {
                if (map.at(Pos{x, y}) == Tile::entrance) map.entrance = Pos{x, y};
            }
        }
        const std::vector<Pos> route = route_from_entrance(map);
        // Stops the test before the loop below can index past the shorter list.
        ASSERT_EQ(route.size(), c.route.size());
        for (size_t i = 0; i < route.size(); ++i) EXPECT_EQ(show(route[i]), show(c.route[i])) << "cell " << i;
    }
    Map circle = grid({"E>v", ".^<", "..."});
    circle.entrance = Pos{0, 0};
    // Nine is the 3 by 3 cell count. The entrance takes one step and the four-cell circle (1,0),
    // (2,0), (2,1), (1,1) is walked twice, so the route holds repeated cells.
    EXPECT_EQ(route_from_entrance(circle).size(), 9u) << "a circle ends after one step per cell";
}

TEST(Tiles, NamesAndPathKinds) {
    const std::vector<std::pair<Tile, std::string>> names = {
        {Tile::wall, "wall"},   {Tile::floor, "floor"}, {Tile::water, "water"},
        {Tile::upath, "upath"}, {Tile::dpath, "dpath"}, {Tile::lpath, "lpath"},
        {Tile::rpath, "rpath"}, {Tile::entrance, "entrance"}, {Tile::exit, "exit"},
    };
    for (const auto& [kind, name] : names) {
        EXPECT_EQ(tile_name(kind), name);
        // The expected answer comes from the name: five letters ending in "path". Entrance and
        // exit therefore do not count as path kinds, though enemies cross them.
        EXPECT_EQ(is_path(kind), name.size() == 5 && name.substr(1) == "path") << name;
    }
}

TEST(MapHasCell, FollowsEachRowsOwnLength) {
    // Rows of length 3, 1 and 0. Arguments are x then y, so (1,1) fails on the short row, (0,2) on
    // the empty one and (0,3) for want of a row.
    const Map map = grid({"...", ".", ""});
    EXPECT_TRUE(map.has_cell(2, 0));
    EXPECT_FALSE(map.has_cell(1, 1));
    EXPECT_FALSE(map.has_cell(0, 2));
    EXPECT_FALSE(map.has_cell(0, 3));
    EXPECT_FALSE(map.has_cell(-1, 0));
    EXPECT_FALSE(map.has_cell(0, -1));
}

// ---- loading a level ----

class MapFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The tests share the globals game_map, data and mode, so each starts by resetting them;
        // otherwise a map loaded by one test could show up in the next.
        reset_state();
        std::filesystem::create_directories(std::filesystem::path(dir.path()) / "assets" / "maps");
    }
    // Binary mode keeps the bytes as given, so CR LF endings reach the reader unchanged on any
    // platform. The temporary stream closes at the end of the statement, so the file is complete
    // before a test loads it.
    void write_level(int level, const std::string& text) {
        std::ofstream(std::filesystem::path(dir.path()) / "assets" / "maps" /
                          ("map_" + std::to_string(level) + ".txt"),
                      std::ios::binary)
            << text;
    }
    // A map that no file could give, to see that a failed load leaves game_map alone.
    static Map sentinel() { return grid({"w"}); }

    TempDir dir;
};

TEST_F(MapFiles, PathOfALevel) {
    // The path is relative to the working directory, which is why the loading tests switch to the
    // temporary folder before calling parse_map.
    EXPECT_EQ(map_path(3), "./assets/maps/map_3.txt");
    EXPECT_EQ(map_path(10), "./assets/maps/map_10.txt");
}

TEST_F(MapFiles, ReadsAPlayableLevel) {
    // A final ending counted as a row would make 21 lines, and the level would be refused.
    write_level(4, join(straight_rows(), "\r\n") + "\r\n");
    WorkingDir cwd(dir.path());
    ASSERT_TRUE(parse_map(4));
    ASSERT_TRUE(game_map.has_value());
    EXPECT_EQ(codes(*game_map), codes(read_ok(join(straight_rows()))));
    EXPECT_EQ(show(game_map->entrance), show(Pos{5, 0}));
    EXPECT_EQ(show(game_map->exit), show(Pos{5, 19}));
}

TEST_F(MapFiles, RefusesAndKeepsTheOldMap) {
    std::vector<std::string> bad_char = straight_rows();
    bad_char[3][6] = 'x';
    std::vector<std::string> no_exit = straight_rows();
    no_exit[19][5] = '#';
    write_level(3, join(bad_char));
    write_level(5, join(no_exit));
    // A folder under the file's name: the path exists but cannot be read as a map.
    std::filesystem::create_directories(std::filesystem::path(dir.path()) / "assets" / "maps" / "map_6.txt");

    const std::vector<std::pair<int, std::string>> cases = {
        {3, "vorrel 28: cannot play map ./assets/maps/map_3.txt: line 4, column 7: unknown character 'x'\n"},
        {5, "vorrel 28: cannot play map ./assets/maps/map_5.txt: it has no exit (an arrow on the border "
            "that points out)\n"},
        {6, "vorrel 28: cannot play map ./assets/maps/map_6.txt: ./assets/maps/map_6.txt is a folder, "
            "not a file\n"},
    };
    WorkingDir cwd(dir.path());
    for (const auto& [level, line] : cases) {
        SCOPED_TRACE(level);
        // Put back for each case, so that a load that wrongly replaced the map shows up in its own
        // case.
        game_map = sentinel();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(parse_map(level));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), line);
        ASSERT_TRUE(game_map.has_value());
        EXPECT_EQ(codes(*game_map), codes(sentinel()));
    }
}

TEST_F(MapFiles, MissingFileIsRefusedOnOneLine) {
    WorkingDir cwd(dir.path());
    game_map = sentinel();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(parse_map(7));
    const std::string out = testing::internal::GetCapturedStderr();
    // rfind with position 0 tests only for the prefix; the reason after it is left open apart from
    // the single line ending checked next.
    EXPECT_EQ(out.rfind("vorrel 28: cannot play map ./assets/maps/map_7.txt: ", 0), 0u) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_EQ(codes(*game_map), codes(sentinel()));

    // Second half: with no earlier map, a failed load must leave game_map empty, not holding a
    // partial map.
    reset_state();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(parse_map(7));
    // The text is dropped, but the call is needed to end the capture, as GoogleTest allows only
    // one at a time.
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(game_map.has_value());
}

TEST_F(MapFiles, NewMapReadsTheLevelInTheCampaignAndGeneratesInEndless) {
    write_level(2, join(straight_rows()));
    WorkingDir cwd(dir.path());

    data.level = 2;
    ASSERT_TRUE(new_map());
    EXPECT_EQ(show(game_map->entrance), show(Pos{5, 0}));

    data.level = 3;  // no file for it
    testing::internal::CaptureStderr();
    EXPECT_FALSE(new_map());
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");

    // The level stays at 3, which has just failed to load, so success here shows that the file is
    // not consulted.
    mode = Mode::endless;  // reads no file, so level 3 is no obstacle
    ASSERT_TRUE(new_map());
    EXPECT_EQ(game_map->raw.size(), 20u);
    // A generated map has to pass the same check as one read from a file.
    EXPECT_EQ(check_playable(*game_map), "");
}

}  // namespace
