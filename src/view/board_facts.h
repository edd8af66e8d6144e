// Tab: what the board does not show, drawn over a frame while Tab is held: the reach of the tower
// or floor tile under the mouse, every tower's kind and level, every enemy's health, and which way the road runs. Everything
// is drawn through gfx/draw, so the next frame without Tab puts the board back as it was.
#pragma once
#include <SDL.h>

#include <array>
#include <optional>
#include <string>
#include <unordered_map>

#include "gfx/draw.h"
#include "rules/tower.h"

// Each kind's letter with a level ("R2"), rendered once when first needed, and the enemies'
// health numbers, rendered as they come.
struct BoardFactsImages {
    std::array<std::array<SurfacePtr, max_tower_level + 1>, tower_kind_count> marks;
    std::unordered_map<int64_t, SurfacePtr> healths;
};

// The cells a tower at `tile` with this range reaches (squared tile distance up to the range,
// its own cell included), outlined along their outer edges; cells off the board are left out.
void blit_reach_outline(SDL_Surface* surface, Pos tile, int64_t range, SDL_Color color);
// A tower's kind and level as Tab shows them: the kind's first letter, upper case, then the level.
std::string tower_mark(size_t kind, int64_t level);
void blit_board_facts(SDL_Surface* surface, BoardFactsImages& images, std::optional<SDL_Point> mouse);
