// Small fixtures shared by the tests of the units: maps drawn as text, an off-screen surface
// in the window's format and a seeded random source.
#pragma once
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

#include "rules/config.h"
#include "gfx/draw.h"
#include "view/layout.h"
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
#include "view/units.h"
#include "platform/random.h"
#include "test_support.h"

namespace units {

// One character per cell: '#' wall, '.' floor, 'w' water, '^' 'v' '<' '>' arrows, and
// 'E' / 'X' for the entrance and exit cells (which also set the map's fields).
inline Map make_map(const std::vector<std::string>& rows) {
    Map map;
    for (size_t r = 0; r < rows.size(); ++r) {
        std::vector<Tile> row;
        for (size_t c = 0; c < rows[r].size(); ++c) {
            const Pos here{static_cast<int64_t>(c), static_cast<int64_t>(r)};
            switch (rows[r][c]) {
                case '#': row.push_back(Tile::wall); break;
                case '.': row.push_back(Tile::floor); break;
                case 'w': row.push_back(Tile::water); break;
                case '^': row.push_back(Tile::upath); break;
                case 'v': row.push_back(Tile::dpath); break;
                case '<': row.push_back(Tile::lpath); break;
                case '>': row.push_back(Tile::rpath); break;
                case 'E': row.push_back(Tile::entrance); map.entrance = here; break;
                case 'X': row.push_back(Tile::exit); map.exit = here; break;
                default: throw std::invalid_argument(std::string("no tile for '") + rows[r][c] + "'");
            }
        }
        map.raw.push_back(std::move(row));
    }
    return map;
}

// A board of rows × columns floor cells with one cell set to a given kind.
inline Map floor_map(int rows, int columns) {
    return make_map(std::vector<std::string>(static_cast<size_t>(rows), std::string(static_cast<size_t>(columns), '.')));
}

// Screen pixel of the middle of a tile, as a click on it would give.
inline int click_x(int64_t column) { return tile_middle({column, 0}).x; }
inline int click_y(int64_t row) { return tile_middle({0, row}).y; }

// An off-screen surface in the window's pixel format, filled with black.
inline SurfacePtr offscreen(int w = width, int h = height) {
    SDL_Surface* window = test_surface();
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, window->format->format));
    if (!s) throw std::runtime_error(SDL_GetError());
    SDL_FillRect(s.get(), nullptr, SDL_MapRGB(s->format, 0, 0, 0));
    return s;
}

// The tactic the rules name so; tables of cases name them by their words.
inline Tactic tactic_named(const std::string& name) {
    for (const TacticKind& t : tactics) {
        if (name == t.name) return t.tactic;
    }
    throw std::invalid_argument("no tactic " + name);
}

// One frame of targeting and firing, its shots drawn on s as the frame draws them.
inline void fire_and_draw(SDL_Surface* s) {
    std::vector<Shot> shots;
    fire_towers(data.towers, shots);
    blit_shots(s, shots);
}

inline bool is_shot_pixel(SDL_Surface* s, int x, int y) {
    const SDL_Color c = read_pixel(s, x, y);
    return c.r == 255 && c.g == 0 && c.b == 255;
}

inline int count_shot_pixels(SDL_Surface* s) {
    int n = 0;
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x) n += is_shot_pixel(s, x, y);
    return n;
}

// Every test of the units starts from the state of a fresh process.
class UnitsTest : public ::testing::Test {
protected:
    void SetUp() override { reset_state(); }
    void TearDown() override { reset_state(); }
};

// Towers placed by a click on a tile of a 20 x 20 floor.
class FloorBoardTest : public UnitsTest {
protected:
    void SetUp() override {
        UnitsTest::SetUp();
        game_map = floor_map(20, 20);
    }
    void click(int64_t column, int64_t row) { create_tower(click_x(column), click_y(row)); }
};

}  // namespace units
