// The change grid: what it hands out covers exactly the cells drawn on, walk after walk,
// however it was filled (drawing, merging, everything at once) and emptied.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "platform/damage.h"
#include "platform/surface.h"

namespace {

using Cells = std::set<std::pair<int, int>>;  // (column, row)

constexpr int cell = DamageGrid::cell;

// 7 x 5 cells, the last column and row cut short: rectangles there end at the surface's edge.
SurfacePtr odd_surface() { return SurfacePtr(SDL_CreateRGBSurfaceWithFormat(0, 100, 70, 32, SDL_PIXELFORMAT_RGB888)); }

Cells cells_of(const std::vector<SDL_Rect>& rects, const SDL_Surface* surface) {
    Cells cells;
    for (const SDL_Rect& r : rects) {
        const int left = std::max(r.x, 0), top = std::max(r.y, 0);
        const int right = std::min(r.x + r.w, surface->w), bottom = std::min(r.y + r.h, surface->h);
        if (left >= right || top >= bottom) continue;
        for (int row = top / cell; row <= (bottom - 1) / cell; ++row) {
            for (int col = left / cell; col <= (right - 1) / cell; ++col) cells.insert({col, row});
        }
    }
    return cells;
}

// The grid's rectangles: inside the surface, on cell bounds, none overlapping another, and
// together exactly the expected cells.
void expect_walk(const DamageGrid& grid, const Cells& expected) {
    const SDL_Surface* surface = grid.surface();
    Cells seen;
    int rects = 0;
    grid.for_each([&](SDL_Rect r) {
        ++rects;
        EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.w > 0 && r.h > 0 && r.x + r.w <= surface->w && r.y + r.h <= surface->h);
        EXPECT_EQ(r.x % cell, 0);
        EXPECT_EQ(r.y % cell, 0);
        for (const auto& c : cells_of({r}, surface)) EXPECT_TRUE(seen.insert(c).second) << "cell handed out twice";
    });
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(grid.empty(), expected.empty());
    EXPECT_EQ(rects == 0, expected.empty());
    EXPECT_DOUBLE_EQ(grid.share(), static_cast<double>(expected.size()) / (7 * 5));
}

struct Drawing {
    const char* what;
    std::vector<SDL_Rect> rects;
};

const Drawing drawings[] = {
    {"nothing", {}},
    {"one pixel", {{17, 17, 1, 1}}},
    {"a sprite over four cells", {{8, 8, 16, 16}}},
    {"the cut-short corner", {{95, 65, 40, 40}}},
    {"outside only", {{-30, -30, 20, 20}, {100, 0, 10, 10}}},
    {"an L: two runs that cannot join", {{0, 0, 48, 16}, {0, 16, 16, 32}}},
    {"two sprites in one row, a gap between", {{0, 20, 16, 16}, {40, 20, 16, 16}}},
    {"a column, then a wider row below", {{16, 0, 16, 48}, {0, 48, 64, 16}}},
    {"the whole surface", {{0, 0, 100, 70}}},
};

TEST(DamageGrid, HandsOutExactlyTheCellsDrawnOnWalkAfterWalk) {
    SurfacePtr surface = odd_surface();
    DamageGrid grid(surface.get());
    // The same grid through every drawing in turn: what one walk and clear leave behind must
    // not show in the next.
    for (int round = 0; round < 2; ++round) {
        for (const Drawing& d : drawings) {
            SCOPED_TRACE(d.what);
            for (const SDL_Rect& r : d.rects) grid.add(r);
            const Cells expected = cells_of(d.rects, surface.get());
            expect_walk(grid, expected);
            expect_walk(grid, expected);  // a walk changes nothing
            for (const auto& [col, row] : expected) {
                EXPECT_TRUE(grid.touches(SDL_Rect{col * cell, row * cell, 1, 1}));
            }
            grid.clear();
            expect_walk(grid, {});
        }
    }
}

TEST(DamageGrid, DrawingOnTheSurfaceReachesEveryGridWatchingIt) {
    SurfacePtr surface = odd_surface();
    SurfacePtr other = odd_surface();
    DamageGrid first(surface.get()), second(surface.get()), elsewhere(other.get());
    note_drawn(surface.get(), SDL_Rect{20, 40, 30, 5});
    const Cells expected = cells_of({{20, 40, 30, 5}}, surface.get());
    expect_walk(first, expected);
    expect_walk(second, expected);
    expect_walk(elsewhere, {});
}

TEST(DamageGrid, MergingAddsTheOtherGridsCellsOnce) {
    SurfacePtr surface = odd_surface();
    DamageGrid into(surface.get()), from(surface.get());
    into.clear();
    from.clear();
    into.add(SDL_Rect{0, 0, 32, 16});
    from.add(SDL_Rect{16, 0, 32, 32});  // overlaps one of into's cells
    into.merge(from);
    expect_walk(into, cells_of({{0, 0, 32, 16}, {16, 0, 32, 32}}, surface.get()));
    expect_walk(from, cells_of({{16, 0, 32, 32}}, surface.get()));  // the source stays as it was

    // Everything at once, then merged into a cleared grid: all cells, each once.
    from.add_all();
    into.clear();
    into.merge(from);
    expect_walk(into, cells_of({{0, 0, 100, 70}}, surface.get()));
    into.add_all();  // again: still each cell once
    expect_walk(into, cells_of({{0, 0, 100, 70}}, surface.get()));
    into.clear();
    into.add(SDL_Rect{64, 48, 1, 1});
    expect_walk(into, {{4, 3}});
}

}  // namespace
