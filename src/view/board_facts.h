// Tab: what the board does not show, drawn over a frame while Tab is held: the reach of the tower
// or floor tile under the mouse, every tower's level, and which way the road runs. Everything
// is drawn through gfx/draw, so the next frame without Tab puts the board back as it was.
#pragma once
#include <SDL.h>

#include <array>
#include <optional>

#include "gfx/draw.h"
#include "rules/tower.h"

// The level numbers, rendered once when first needed.
struct BoardFactsImages {
    std::array<SurfacePtr, max_tower_level + 1> levels;
};

// The cells a tower at `tile` with this range reaches (squared tile distance up to the range,
// its own cell included), outlined along their outer edges; cells off the board are left out.
void blit_reach_outline(SDL_Surface* surface, Pos tile, int64_t range, SDL_Color color);
void blit_board_facts(SDL_Surface* surface, BoardFactsImages& images, std::optional<SDL_Point> mouse);
