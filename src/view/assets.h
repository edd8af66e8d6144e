// The images of one entry into play, built from the files under ./assets.
#pragma once
#include <SDL.h>

#include <array>
#include <string>
#include <unordered_map>
#include <vector>

#include "gfx/draw.h"
#include "rules/config.h"

// sprites[level][place in tower_kinds]; nullptr where a kind cannot reach that level.
using SpriteTable = std::array<std::array<SDL_Surface*, tower_kind_count>, max_tower_level + 1>;
using EnemyImages = std::unordered_map<std::string, SDL_Surface*>;
using TileImages = std::array<SDL_Surface*, tile_kind_count>;  // indexed by Tile

struct TowerImages {
    std::array<SDL_Color, tower_kind_count> color{};
    std::array<SDL_Surface*, tower_kind_count> gui_square{};
    SpriteTable sprites{};
};

struct Assets {
    TowerImages tower;
    SDL_Surface* type_label = nullptr;  // "Tower type"
    SDL_Surface* keys_label = nullptr;  // the keys of play, right of the wave button
    TileImages tiles{};
    EnemyImages enemy_imgs;
    KindList enemy_types;  // in the folder's own order
    std::vector<SurfacePtr> owned;  // every surface above, freed when the entry ends
};

// Builds every image of play from the files under ./assets. False, with one line on stderr (and
// its reason in *why when asked), when a fixed image is missing or no enemy image can be loaded.
bool load_assets(SDL_Surface* surface, Assets& assets, std::string* why = nullptr);
