// Board, towers, HUD boxes, the wave button and the selector layout, read back from the
// pixels of the window surface (dummy driver).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "rules/colors.h"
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
#include "gfx/text.h"
#include "pictures.h"
#include "test_support.h"

namespace {

// Turns a colour into text so that a failed comparison prints readable numbers. Alpha is left out
// and so plays no part in these checks.
std::string rgb(SDL_Color c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

std::string at(SDL_Surface* s, int x, int y) { return rgb(read_pixel(s, x, y)); }

// A colour no drawing of the game uses, so whatever is undrawn is plain to see.
constexpr SDL_Color background{1, 2, 3, 255};

// The tests draw on the surface from test_surface() and read the pixels back. SetUp paints it
// wholly in the background colour, so both a missing and a stray drawing show up; a test that
// draws several cases in turn has to repaint it between them.
class BoardTest : public testing::Test {
protected:
    void SetUp() override {
        surface = test_surface();
        reset_state();
        fill_surface(surface, background);
    }
    SDL_Surface* surface = nullptr;
    // Keeps the pictures made by solid() alive until the test ends. The tile and sprite tables
    // hold bare pointers to them, which would dangle if these owners went away first.
    std::vector<SurfacePtr> owned;

    // Gives back a bare pointer that the fixture still owns, so callers must not free it. The
    // picture takes the surface's pixel format, which lets colours be read back exactly as they
    // were given.
    SDL_Surface* solid(int w, int h, SDL_Color c) {
        owned.push_back(make_solid(w, h, c, surface->format->format));
        return owned.back().get();
    }

    // Every kind in its own colour, so that a misplaced or transposed tile shows.
    TileImages solid_tiles();
};

// ---- the board ----

SDL_Color tile_color(Tile kind) {
    // Kind 2, for example, becomes (80, 160, 77). Red rises by 25 and green falls by 20 per kind,
    // so the colours stay distinct and within a byte up to kind 9.
    const auto k = static_cast<Uint8>(kind);
    return {static_cast<Uint8>(30 + 25 * k), static_cast<Uint8>(200 - 20 * k), 77, 255};
}


TileImages BoardTest::solid_tiles() {
    TileImages tiles{};
    // The picture's index is the numeric value of its tile kind, the same value tile_color() uses,
    // so the expected colour of a cell can be worked out from the map alone.
    for (int k = 0; k < tile_kind_count; ++k) tiles[static_cast<size_t>(k)] = solid(tile_size, tile_size, tile_color(static_cast<Tile>(k)));
    return tiles;
}

// A full 20 x 20 map whose kinds change from cell to cell and differ between (c, r) and (r, c).
Map patterned_map() {
    Map map;
    map.raw.assign(map_size, std::vector<Tile>(map_size));
    for (int r = 0; r < map_size; ++r) {
        // The row counts double so that swapped coordinates show: the cell in column 1 of row 0
        // gets kind 1, the one in column 0 of row 1 gets kind 2. The map is indexed by row first.
        for (int c = 0; c < map_size; ++c) map.raw[r][c] = static_cast<Tile>((c + 2 * r) % tile_kind_count);
    }
    return map;
}

TEST_F(BoardTest, EveryTileIsDrawnAtItsScreenSquare) {
    const TileImages tiles = solid_tiles();
    game_map = patterned_map();
    blit_level(surface, tiles);

    EXPECT_EQ(at(surface, 196, 80), rgb(tile_color(game_map->raw[0][0])));     // tile (0, 0)
    EXPECT_EQ(at(surface, 804, 688), rgb(tile_color(game_map->raw[19][19])));  // tile (19, 19)
    for (int r = 0; r < map_size; ++r) {
        for (int c = 0; c < map_size; ++c) {
            const std::string expected = rgb(tile_color(game_map->raw[r][c]));
            // The board starts at (196, 80) with 32 pixels per tile, so tile (19, 19) begins at
            // 196 + 608 = 804 and 80 + 608 = 688. Checking two opposite corners catches a picture
            // that is shifted or has the wrong size.
            const int x = 196 + 32 * c, y = 80 + 32 * r;
            ASSERT_EQ(at(surface, x, y), expected) << "tile (" << c << ", " << r << ") top-left";
            ASSERT_EQ(at(surface, x + 31, y + 31), expected) << "tile (" << c << ", " << r << ") bottom-right";
        }
    }
    // Nothing outside x 196..835, y 80..719.
    for (int y = 70; y < 730; ++y) {
        EXPECT_EQ(at(surface, 195, y), rgb(background)) << y;
        EXPECT_EQ(at(surface, 836, y), rgb(background)) << y;
    }
    for (int x = 190; x < 840; ++x) {
        EXPECT_EQ(at(surface, x, 79), rgb(background)) << x;
        EXPECT_EQ(at(surface, x, 720), rgb(background)) << x;
    }
}

TEST_F(BoardTest, AShortRowLeavesTheRestOfItsLineUndrawn) {
    const TileImages tiles = solid_tiles();
    Map map = patterned_map();
    // One short row lies in the middle and one is the last, so drawing has to go by each row's own
    // length and not by the map's size.
    map.raw[5].resize(7);
    map.raw[19].resize(1);
    game_map = map;
    blit_level(surface, tiles);

    struct Line { int row; int cells; };
    for (const Line line : {Line{5, 7}, Line{19, 1}}) {
        const int top = 80 + 32 * line.row;
        // Row 5 keeps 7 cells and so ends at 196 + 224 = 420: pixel column 419 still belongs to
        // its last tile, and from 420 to the board's right edge the background must show.
        const int end = 196 + 32 * line.cells;  // first undrawn pixel column
        EXPECT_EQ(at(surface, end - 1, top), rgb(tile_color(map.raw[line.row][line.cells - 1]))) << line.row;
        for (int x = end; x < 836; ++x) {
            ASSERT_EQ(at(surface, x, top), rgb(background)) << "row " << line.row << " x " << x;
            ASSERT_EQ(at(surface, x, top + 31), rgb(background)) << "row " << line.row << " x " << x;
        }
    }
    // The row after the short one starts again at the board's left edge.
    EXPECT_EQ(at(surface, 196, 80 + 32 * 6), rgb(tile_color(map.raw[6][0])));
    EXPECT_EQ(at(surface, 835, 80 + 32 * 6), rgb(tile_color(map.raw[6][19])));
}

// ---- towers ----

TEST_F(BoardTest, ATowerIsDrawnWithTheSpriteOfItsLevelThenKind) {
    // The table is indexed by level first and then by kind, with levels counted from 1. Entries
    // not listed in the cells below stay empty.
    SpriteTable sprites{};
    struct Cell { int level; size_t kind; };
    const std::vector<Cell> cells = {{1, 0}, {2, 0}, {3, 0}, {1, 1}, {2, 1}, {1, 2}, {2, 2},
                                     {3, 2}, {4, 2}, {5, 2}, {1, 3}, {2, 3}};
    auto cell_color = [](const Cell& c) {
        // Level sets the red part and kind the green one, so mixing up the two indexes shows:
        // level 1 of kind 2 is (40, 130, 200), level 2 of kind 1 is (80, 70, 200). The largest
        // values, 200 and 190, still fit in a byte.
        return SDL_Color{static_cast<Uint8>(40 * c.level), static_cast<Uint8>(60 * c.kind + 10), 200, 255};
    };
    for (const Cell& c : cells) sprites[static_cast<size_t>(c.level)][c.kind] = solid(32, 32, cell_color(c));

    for (const Cell& c : cells) {
        // All cases draw on the same tile, so without repainting, a tower that was not drawn would
        // leave the previous sprite in view.
        fill_surface(surface, background);
        Tower tower({3, 5}, tower_kinds[c.kind].name);
        tower.level = c.level;
        blit_tower(surface, sprites, tower);
        SCOPED_TRACE(std::string(tower_kinds[c.kind].name) + " " + std::to_string(c.level));
        // Tile (3, 5) starts at 196 + 96 = 292 and 80 + 160 = 240 and ends at 323, 271. The pixels
        // just left, above and right of it must keep the background.
        EXPECT_EQ(at(surface, 292, 240), rgb(cell_color(c)));  // tile (3, 5)
        EXPECT_EQ(at(surface, 323, 271), rgb(cell_color(c)));
        EXPECT_EQ(at(surface, 291, 240), rgb(background));
        EXPECT_EQ(at(surface, 292, 239), rgb(background));
        EXPECT_EQ(at(surface, 324, 271), rgb(background));
    }
}

// ---- HUD boxes and the wave button ----

struct Box { int left, top, right, bottom; };

// Bounding box of every pixel of exactly this colour, anywhere on the surface.
std::optional<Box> extent_of(SDL_Surface* s, SDL_Color c) {
    // The first matching pixel opens a box of one pixel and later ones widen it. All four bounds
    // are inclusive, so a box 160 pixels wide has right = left + 159. With no match the result is
    // empty, which callers must check before using it.
    std::optional<Box> box;
    for (int y = 0; y < s->h; ++y) {
        for (int x = 0; x < s->w; ++x) {
            const SDL_Color p = read_pixel(s, x, y);
            if (p.r != c.r || p.g != c.g || p.b != c.b) continue;
            if (!box) box = Box{x, y, x, y};
            box->left = std::min(box->left, x);
            box->right = std::max(box->right, x);
            box->top = std::min(box->top, y);
            box->bottom = std::max(box->bottom, y);
        }
    }
    return box;
}

TEST_F(BoardTest, HudBoxesAndTheWaveButtonCoverTheirRectangles) {
    const int L = line_height();
    // k counts eighths of the window's width to the box's centre: for k = 3 that is 375, and half
    // of the 160 pixel box to the left of it gives 295.
    struct Case { double k; SDL_Color fill; const char* text; int left; };
    const Case hud[] = {
        {1, colors::bgblue, "Wave 1-1", 45},
        {3, colors::bgyellow, "Money: 50", 295},
        {5, colors::bgred, "Core: 30", 545},
        {7, colors::bggreen, "Score: 0", 795},
    };
    for (const Case& c : hud) {
        fill_surface(surface, background);
        blit_info(surface, c.k * width / 8.0, 10, c.fill, c.text);
        SCOPED_TRACE(c.text);
        const auto box = extent_of(surface, c.fill);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->left, c.left);
        EXPECT_EQ(box->right, c.left + 159);
        EXPECT_EQ(box->top, 10);
        EXPECT_EQ(box->bottom, 9 + L);
        // The extent alone would also match a shape whose corners are missing, such as a rounded
        // one, so the four corners are read separately.
        for (auto [x, y] : {std::pair{c.left, 10}, {c.left + 159, 10}, {c.left, 9 + L}, {c.left + 159, 9 + L}}) {
            EXPECT_EQ(at(surface, x, y), rgb(c.fill)) << x << "," << y;
        }
    }

    fill_surface(surface, background);
    blit_next_wave(surface);
    const auto button = extent_of(surface, colors::bggray);
    ASSERT_TRUE(button);
    // The button is 320 pixels wide around x = 500, hence 340 to 659, and its last pixel row is
    // 789, so its top moves with the line height.
    EXPECT_EQ(button->left, 340);
    EXPECT_EQ(button->right, 659);
    EXPECT_EQ(button->top, 790 - L);
    EXPECT_EQ(button->bottom, 789);
    for (auto [x, y] : {std::pair{340, 790 - L}, {659, 790 - L}, {340, 789}, {659, 789}}) {
        EXPECT_EQ(at(surface, x, y), rgb(colors::bggray)) << x << "," << y;
    }
}

TEST_F(BoardTest, HudAnchorsRoundHalfToEven) {
    struct Case { double v; int expected; };
    // Ties go to the even neighbour, so 1.5 and 2.5 both give 2, and negative values follow the
    // same rule. 2.49 and 2.51 are no ties and go to the nearest number.
    for (const Case c : {Case{0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-1.5, -2}, {2.49, 2}, {2.51, 3},
                         {125.0, 125}, {124.5, 124}, {125.5, 126}}) {
        EXPECT_EQ(round_half_even(c.v), c.expected) << c.v;
    }
    // The same rounding places the box: a half-way anchor goes to the even pixel.
    struct Placed { double x, y; int left, top; };
    // The anchor is rounded first and half the box's width taken off afterwards: 124.5 becomes 124
    // and the left edge 124 - 80 = 44, while 125.5 becomes 126 and gives 46. Rounding halves
    // upwards would put the first box at 45.
    for (const Placed p : {Placed{124.5, 10.5, 44, 10}, {125.5, 11.5, 46, 12}, {375.0, 10.0, 295, 10}}) {
        fill_surface(surface, background);
        blit_info(surface, p.x, p.y, colors::bgblue, "1");
        const auto box = extent_of(surface, colors::bgblue);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->left, p.left) << p.x;
        EXPECT_EQ(box->top, p.top) << p.y;
    }
}

// Where the text landed: the position near the centred one at which the rendered text,
// blitted over the bare box, reproduces the drawn frame exactly.
std::optional<SDL_Point> find_text(SDL_Surface* drawn, SDL_Surface* bare, SDL_Surface* text, int near_x, int near_y) {
    SurfacePtr scratch(SDL_CreateRGBSurfaceWithFormat(0, drawn->w, drawn->h, 32, drawn->format->format));
    // Copies the bare box without blending, so the scratch picture is an exact copy each time.
    // This changes the blend mode of the caller's surface and leaves it changed.
    SDL_SetSurfaceBlendMode(bare, SDL_BLENDMODE_NONE);
    for (int y = near_y - 3; y <= near_y + 3; ++y) {
        for (int x = near_x - 4; x <= near_x + 4; ++x) {
            // The box is laid down afresh for each try, since the text of the previous position
            // would otherwise remain. The search covers 4 pixels to either side and 3 up and down,
            // and the whole frame has to match, not just the text's area.
            SDL_BlitSurface(bare, nullptr, scratch.get(), nullptr);
            blit_at(scratch.get(), text, x, y);
            if (picture_difference(scratch.get(), drawn).empty()) return SDL_Point{x, y};
        }
    }
    return std::nullopt;
}

// Makes an independent surface in the same format, needed because the frame it is taken from is
// painted over next.
SurfacePtr copy_of(SDL_Surface* s) { return SurfacePtr(SDL_ConvertSurface(s, s->format, 0)); }

// A text that fits its box is drawn exactly as the full-size font draws it; a wider one is drawn
// at the largest smaller size that fits, inside the box, centred both ways.
TEST_F(BoardTest, BoxTextsAreCentredAndAWideOneIsDrawnJustSmallEnoughToFit) {
    const int L = line_height();
    struct Case { const char* text; int mid_x; int top; int box_w; bool button; };
    const Case cases[] = {
        {"Wave 1-1", 125, 10, 160, false},
        {"Score: 25370", 875, 10, 160, false},
        {"Score: 1234567890123", 875, 10, 160, false},
        {"Money: 98765432109876", 375, 10, 160, false},
        {"Start next wave!", 500, 790 - L, 320, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const SDL_Color fill = c.button ? colors::bggray : colors::bgred;
        const SDL_Rect box{c.mid_x - c.box_w / 2, c.top, c.box_w, L};

        fill_surface(surface, background);
        // Builds the box without its text, on the same background as the real drawing. The two
        // frames then differ by the text alone, which is what lets find_text() locate it.
        fill_rect(surface, box, fill);
        SurfacePtr bare = copy_of(surface);

        fill_surface(surface, background);
        if (c.button) blit_next_wave(surface);
        else blit_info(surface, c.mid_x, c.top, fill, c.text);

        SurfacePtr full = render_text(c.text, colors::black);
        ASSERT_TRUE(full);
        // A text exactly as wide as the box still counts as fitting and keeps the full size.
        const bool fits = full->w <= c.box_w;
        const int size = fits ? fontsize : fitting_size(c.text, c.box_w, fontsize);
        SurfacePtr text = fits ? render_text(c.text, colors::black) : render_text_sized(c.text, colors::black, size);
        ASSERT_TRUE(text);
        // A smaller text is moved down by half the height it lost against the full-size line: one
        // that is 10 pixels lower starts 5 pixels further down.
        const int top = fits ? c.top : c.top + (full->h - text->h) / 2;
        const auto found = find_text(surface, bare.get(), text.get(), c.mid_x - text->w / 2, top);
        ASSERT_TRUE(found) << "the frame is not the box plus its text near the centred position";
        // The search accepts a few pixels of deviation, so the exact row is demanded here.
        EXPECT_EQ(found->y, top);
        // Margin on each side of the box, equal to within one pixel.
        const int left_side = found->x - box.x;
        // An odd remainder cannot be split evenly: a text 121 wide in the box from 45 to 205
        // starts at 125 - 60 = 65, leaving 20 pixels on the left and 19 on the right.
        const int right_side = (box.x + box.w) - (found->x + text->w);
        EXPECT_LE(std::abs(left_side - right_side), 1) << left_side << " vs " << right_side;
        if (!fits) {
            EXPECT_GE(left_side, 0) << "a wide text is drawn inside its box";
            EXPECT_GE(right_side, 0) << "a wide text is drawn inside its box";
            EXPECT_LT(size, fontsize);
            // The expected size came from fitting_size() itself, so this measures independently
            // that the next larger size would overflow the box.
            SurfacePtr one_larger = render_text_sized(c.text, colors::black, size + 1);
            ASSERT_TRUE(one_larger);
            EXPECT_GT(one_larger->w, c.box_w) << "drawn smaller than it needs to be";
        }
    }
    // Makes sure the list really holds a text too wide for its box; if this one fitted with some
    // other font, the case would quietly stop testing the shrinking.
    EXPECT_GT(render_text("Score: 25370", colors::black)->w, 160) << "the case of a number that does not fit";
}

// ---- the selector ----

TEST_F(BoardTest, SelectorSquareAndLabelMeetAtTheirAnchor) {
    const int L = line_height();
    struct Case { int label_w, label_h; };
    // An even and an odd label width share the left edge 860, because 101 / 2 drops the half. The
    // two heights show that the label grows upwards while its bottom stays at the anchor.
    for (const Case c : {Case{100, 37}, {101, 40}}) {
        Assets assets;
        assets.tower.gui_square[0] = solid(tile_size, tile_size, colors::white);
        assets.type_label = solid(c.label_w, c.label_h, colors::white);
        const Layout layout = compute_layout(assets);
        SCOPED_TRACE(c.label_w);
        // The square's mid-top at (910, 400 + L).
        EXPECT_EQ(layout.tower_sqr.x, 894);
        EXPECT_EQ(layout.tower_sqr.y, 400 + L);
        EXPECT_EQ(layout.tower_sqr.w, 32);
        EXPECT_EQ(layout.tower_sqr.h, 32);
        // The label's mid-bottom at the same point.
        EXPECT_EQ(layout.type_text_rect.x, 910 - c.label_w / 2);
        EXPECT_EQ(layout.type_text_rect.y + c.label_h, 400 + L);
        EXPECT_EQ(layout.type_text_rect.w, c.label_w);
        EXPECT_EQ(layout.type_text_rect.h, c.label_h);
    }
}

}  // namespace
