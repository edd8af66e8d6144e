// BaseEntity: anything that stands on one tile of the board.
#pragma once
#include <cstdint>
#include <string>

struct Pos {
    int64_t x = 0;  // column
    int64_t y = 0;  // row
    bool operator==(const Pos& o) const { return x == o.x && y == o.y; }
    bool operator!=(const Pos& o) const { return !(*this == o); }
};

class BaseEntity {
public:
    BaseEntity(Pos tile, std::string kind);

    int64_t x;
    int64_t y;
    std::string type;
    int64_t last_action = 0;  // counts frames, not milliseconds

    Pos pos() const { return {x, y}; }
    // Top-left pixel of the entity's tile as the board draws it (half a tile right of the offsets).
    int64_t x_converted() const;
    int64_t y_converted() const;
};
