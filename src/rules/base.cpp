/*
 * Turns tile positions into board pixels: tile (0, 0) gives x = 0 + 16 + 180 = 196 and y = 80.
 */
#include "rules/base.h"

#include <utility>

#include "rules/config.h"

BaseEntity::BaseEntity(Pos tile, std::string kind) : x(tile.x), y(tile.y), type(std::move(kind)) {}

int64_t BaseEntity::x_converted() const { return x * tile_size + tile_size / 2 + offset_l; }

int64_t BaseEntity::y_converted() const { return y * tile_size + offset_u; }
