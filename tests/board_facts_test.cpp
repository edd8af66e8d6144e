// Tab held: the reach under the mouse as an outline, every tower's level, the road's way; released,
// the board exactly as before.
#include <string>
#include <vector>

#include "pictures.h"
#include "rules/colors.h"
#include "units_fixture.h"
#include "view/board_facts.h"

using namespace units;

namespace {

// Checks the facts drawn over the board by reading pixels back, since the result exists only as a
// picture. The first tests draw straight onto offscreen surfaces and probe single pixels for the
// outline colour, or search whole areas for it. The in-play test instead pushes events into the
// queue, runs passes of the game loop and compares the frames from before, during and after Tab.
// The last test compares blocks of pixels between surfaces drawn from different towers and
// enemies. Towers, enemies and the map are shared game state, so each test fills them in before it
// draws.
class BoardFactsTest : public UnitsTest {
protected:
    void SetUp() override {
        surface = test_surface();
        UnitsTest::SetUp();
        // The event queue outlives a single test, so a key or mouse motion left over from an
        // earlier one would otherwise be handled by the first pass here.
        clear_events();
    }
    void TearDown() override {
        clear_events();
        UnitsTest::TearDown();
    }
    // Not freed by the fixture, unlike the SurfacePtr copies the tests make for themselves.
    SDL_Surface* surface = nullptr;
};

// The match is exact on red, green and blue; alpha is ignored.
bool is(SDL_Surface* s, int x, int y, SDL_Color c) {
    const SDL_Color p = read_pixel(s, x, y);
    return p.r == c.r && p.g == c.g && p.b == c.b;
}

// The outline runs along the outer edges of the reached cells and nowhere inside them.
TEST_F(BoardFactsTest, TheReachOutlineFollowsTheCellsInReach) {
    // Ranges are squared distances in tiles: {7, 6} lies 1 across and 2 up from {8, 8}, so 1 + 4 =
    // 5 puts it outside range 4 but inside range 5.
    const Pos t{8, 8};
    struct Case {
        int64_t range;
        std::vector<Pos> inside;   // reached: the outline passes their outer edge
        std::vector<Pos> outside;  // not reached
    };
    const Case cases[] = {
        {0, {{8, 8}}, {{8, 7}, {7, 8}, {9, 9}}},
        {1, {{8, 7}, {7, 8}, {9, 8}, {8, 9}}, {{7, 7}, {9, 9}, {8, 6}}},
        {2, {{7, 7}, {9, 9}, {8, 7}}, {{8, 6}, {6, 8}}},
        {4, {{8, 6}, {6, 8}, {7, 7}}, {{6, 6}, {7, 6}, {8, 5}}},
        {5, {{7, 6}, {6, 9}}, {{6, 6}, {8, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        SurfacePtr s = offscreen();
        blit_reach_outline(s.get(), t, c.range, colors::bgyellow);
        for (const Pos& p : c.inside) {
            const int left = static_cast<int>(tile_left(p.x)), top = static_cast<int>(tile_top(p.y));
            // Samples the middle of each side of the 32-pixel tile, at offsets 0 and 31. One drawn
            // side is enough, because a cell on the rim still borders reached cells on its other
            // sides.
            const bool edge = is(s.get(), left + 16, top, colors::bgyellow) || is(s.get(), left + 16, top + 31, colors::bgyellow) ||
                              is(s.get(), left, top + 16, colors::bgyellow) || is(s.get(), left + 31, top + 16, colors::bgyellow);
            EXPECT_TRUE(edge) << p.x << "," << p.y << " has no outer edge drawn";
            EXPECT_FALSE(is(s.get(), left + 16, top + 16, colors::bgyellow)) << "the outline fills " << p.x << "," << p.y;
        }
        for (const Pos& p : c.outside) {
            const int left = static_cast<int>(tile_left(p.x)), top = static_cast<int>(tile_top(p.y));
            // Leaves out the two outermost pixels on each side, so only drawing that enters the
            // body of an unreached tile fails.
            for (int y = top + 2; y < top + 30; ++y) {
                for (int x = left + 2; x < left + 30; ++x) {
                    ASSERT_FALSE(is(s.get(), x, y, colors::bgyellow)) << "drawn in " << p.x << "," << p.y;
                }
            }
        }
        // The outermost reached cell straight above has its top edge drawn.
        const int64_t up = c.range >= 4 ? 2 : c.range >= 1 ? 1 : 0;
        EXPECT_TRUE(is(s.get(), static_cast<int>(tile_left(t.x)) + 16, static_cast<int>(tile_top(t.y - up)), colors::bgyellow));
        // One tile further down, the top row must be plain. With range 4, up is 2: the edge
        // belongs at the top of row 6, and row 7 borders a reached cell above it. With range 0
        // this row is the one just below the tower's own tile.
        EXPECT_FALSE(is(s.get(), static_cast<int>(tile_left(t.x)) + 16, static_cast<int>(tile_top(t.y - up + 1)), colors::bgyellow))
            << "an inner edge is drawn";
    }
}

TEST_F(BoardFactsTest, TheOutlineNeverLeavesTheBoard) {
    SurfacePtr s = offscreen();
    // Squared distance 5 stretches two tiles each way, so from column 0 the reach would run to
    // column -2, and from column 19 to column 21.
    blit_reach_outline(s.get(), {0, 0}, 5, colors::bgyellow);
    blit_reach_outline(s.get(), {19, 19}, 5, colors::bgyellow);
    const SDL_Rect board = play_layout().board;
    for (int y = 0; y < s->h; ++y) {
        for (int x = 0; x < s->w; ++x) {
            const SDL_Point p{x, y};
            if (SDL_PointInRect(&p, &board)) continue;
            ASSERT_FALSE(is(s.get(), x, y, colors::bgyellow)) << x << "," << y;
        }
    }
}

// Stops at the first pixel whose colour differs, so a single changed pixel counts as a changed
// tile.
bool tile_changed(SDL_Surface* a, SDL_Surface* b, Pos tile) {
    const int left = static_cast<int>(tile_left(tile.x)), top = static_cast<int>(tile_top(tile.y));
    for (int y = top; y < top + tile_size; ++y) {
        for (int x = left; x < left + tile_size; ++x) {
            const SDL_Color p = read_pixel(a, x, y), q = read_pixel(b, x, y);
            if (p.r != q.r || p.g != q.g || p.b != q.b) return true;
        }
    }
    return false;
}

// In play: while Tab is held the road's tiles, the towers and the reach under the mouse change,
// and nothing else of the board; released, the frame is the frame of before, pixel for pixel.
TEST_F(BoardFactsTest, TabShowsTheFactsWhileHeldAndTheBoardComesBackWhole) {
    ScriptedClock clock;
    Play play;
    ASSERT_TRUE(enter_play(surface, play));
    game_map = make_map({
        "####################",
        "#.......#...........",
        "#.......#...........",
        "#.......#...........",
        "E>>>>>>>v#..........",
        "#######>X...........",
    });
    data.towers.emplace_back(Pos{3, 2}, "white");
    data.towers.emplace_back(Pos{12, 2}, "blue");
    data.towers.back().level = 4;
    // The mouse is put over the white tower before the reference frame is taken, so whatever
    // hovering alone draws is in both frames and isn't counted as Tab's doing.
    push_motion(tile_middle({3, 2}));
    ASSERT_EQ(play_pass(surface, play), PassEnd::next);
    ASSERT_EQ(play_pass(surface, play), PassEnd::next);
    const std::vector<Uint8> before = pixels_of(surface);
    // A separate copy is needed because later passes draw into the same surface.
    SurfacePtr plain(SDL_ConvertSurface(surface, surface->format, 0));

    push_key(SDLK_TAB);
    ASSERT_EQ(play_pass(surface, play), PassEnd::next);  // handles Tab
    ASSERT_EQ(play_pass(surface, play), PassEnd::next);
    ASSERT_TRUE(play.tab_held);
    for (int64_t row = 0; row < 6; ++row) {
        for (int64_t column = 0; column < 20; ++column) {
            const Pos p{column, row};
            const Tile kind = game_map->at(p);
            // A square test suffices for range 2: diagonal neighbours are at 1 + 1 = 2, while two
            // tiles straight away is already 4. All eight neighbours lie on the rim, so the
            // outline touches each; the middle tile changes through the tower's own mark.
            const bool near_mouse = std::abs(column - 3) <= 1 && std::abs(row - 2) <= 1;  // white reach 2
            const bool tower = p == Pos{3, 2} || p == Pos{12, 2};
            // The blue tower changes only its own tile, as the mouse isn't over it and its reach
            // stays undrawn.
            const bool expected = is_path(kind) || near_mouse || tower;
            EXPECT_EQ(tile_changed(plain.get(), surface, p), expected) << column << "," << row << " " << tile_name(kind);
        }
    }
    // The two levels read differently.
    SurfacePtr held(SDL_ConvertSurface(surface, surface->format, 0));
    bool levels_differ = false;
    for (int y = 0; y < 14; ++y) {
        for (int x = 0; x < 14; ++x) {
            const SDL_Color a = read_pixel(held.get(), static_cast<int>(tile_left(3)) + x, static_cast<int>(tile_top(2)) + y);
            const SDL_Color b = read_pixel(held.get(), static_cast<int>(tile_left(12)) + x, static_cast<int>(tile_top(2)) + y);
            levels_differ = levels_differ || a.r != b.r || a.g != b.g || a.b != b.b;
        }
    }
    EXPECT_TRUE(levels_differ) << "level 1 and level 4 look the same";

    push_key_up(SDLK_TAB);
    ASSERT_EQ(play_pass(surface, play), PassEnd::next);  // handles the release
    ASSERT_EQ(play_pass(surface, play), PassEnd::next);
    EXPECT_FALSE(play.tab_held);
    // Covers the whole surface, not just the six rows compared above.
    EXPECT_TRUE(pixels_of(surface) == before) << "the board is not as it was before Tab";
}

// Without colour: Tab names each tower's kind with its level, so red 1 and green 2 (alike under
// deuteranopia) or white 3 and blue 5 (both near black) read apart, and each live enemy's health.
TEST_F(BoardFactsTest, TabNamesEachTowerAndEachEnemysHealth) {
    // The first argument is the kind's index, the second the level.
    EXPECT_EQ(tower_mark(0, 1), "W1");
    EXPECT_EQ(tower_mark(1, 2), "R2");
    EXPECT_EQ(tower_mark(2, 5), "B5");
    EXPECT_EQ(tower_mark(3, 2), "G2");
    // Packs each pixel as 0xRRGGBB, row by row, so two blocks of equal size compare as plain
    // vectors. dy moves the block down within the tile: 16 with height 16 reads the lower half.
    const auto corner = [](SDL_Surface* s, Pos tile, int w, int h, int dy = 0) {
        std::vector<Uint32> out;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const SDL_Color c = read_pixel(s, static_cast<int>(tile_left(tile.x)) + x,
                                               static_cast<int>(tile_top(tile.y)) + dy + y);
                out.push_back(static_cast<Uint32>(c.r) << 16 | static_cast<Uint32>(c.g) << 8 | c.b);
            }
        }
        return out;
    };
    // Both towers have level 2, so only the kind can make their marks differ.
    data.towers.emplace_back(Pos{3, 2}, "red").level = 2;
    data.towers.emplace_back(Pos{5, 2}, "green").level = 2;
    active_enemies.push_back(std::make_shared<Enemy>(Pos{7, 4}, "a", 0, 37));
    active_enemies.push_back(std::make_shared<Enemy>(Pos{9, 4}, "a", 0, 0));  // dead
    SurfacePtr plain = offscreen();
    SurfacePtr held = offscreen();
    BoardFactsImages images;
    blit_board_facts(held.get(), images, std::nullopt);
    EXPECT_NE(corner(held.get(), {3, 2}, 24, 16), corner(held.get(), {5, 2}, 24, 16)) << "R2 and G2 read alike";
    EXPECT_NE(corner(held.get(), {7, 4}, 32, 16, 16), corner(plain.get(), {7, 4}, 32, 16, 16)) << "no health shown";
    EXPECT_EQ(corner(held.get(), {9, 4}, 32, 32), corner(plain.get(), {9, 4}, 32, 32)) << "a dead enemy's health shown";
    // Drawn on a fresh surface so the 37 doesn't lie beneath the 38. The images object is the same
    // for both draws, so anything it keeps must not bring back the old number.
    SurfacePtr other_health = offscreen();
    active_enemies.front()->health = 38;
    blit_board_facts(other_health.get(), images, std::nullopt);
    EXPECT_NE(corner(held.get(), {7, 4}, 32, 16, 16), corner(other_health.get(), {7, 4}, 32, 16, 16))
        << "37 and 38 read alike";
}

}  // namespace
