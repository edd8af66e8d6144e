#include "rules/base.h"

#include <utility>

#include "rules/config.h"

BaseEntity::BaseEntity(Pos tile, std::string kind) : x(tile.x), y(tile.y), type(std::move(kind)) {}

namespace {

// Floor division: positions left of or above the board's origin must not round towards it.
int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

int64_t tile_left(int64_t column) { return column * tile_size + tile_size / 2 + offset_l; }

int64_t tile_top(int64_t row) { return row * tile_size + offset_u; }

Pos tile_at(int x, int y) {
    return {floor_div(x - offset_l - tile_size / 2, tile_size), floor_div(y - offset_u, tile_size)};
}

int64_t BaseEntity::x_converted() const { return tile_left(x); }

int64_t BaseEntity::y_converted() const { return tile_top(y); }
