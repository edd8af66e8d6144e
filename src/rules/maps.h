// The tile grid of one level, its entrance and its exit; reading map text and checking it.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rules/base.h"

// Tile kinds are named strings to the rules; inside the grid a byte is enough.
enum class Tile : uint8_t { wall, floor, water, upath, dpath, lpath, rpath, entrance, exit };
constexpr int tile_kind_count = 9;

const char* tile_name(Tile kind);
bool is_path(Tile kind);

class Map {
public:
    Map() = default;

    std::vector<std::vector<Tile>> raw;  // row first, then column; rows may differ in length
    std::optional<Pos> entrance;
    std::optional<Pos> exit;

    bool has_cell(int64_t column, int64_t row) const;
    Tile at(Pos p) const { return raw[static_cast<size_t>(p.y)][static_cast<size_t>(p.x)]; }
};

// Splits map text into lines at every line ending the format allows. The text is UTF-8; a byte
// that does not belong to valid UTF-8 comes out alone as U+DC80..U+DCFF (its value + 0xDC00),
// which valid text never yields, so the reader can point at it.
std::vector<std::u32string> split_map_lines(const std::string& text);

// Reads map text by the file format's rules. Returns no map, and says why in *error
// (with line and column, counted from 1), when a character is not part of the format.
std::optional<Map> read_map_text(const std::string& text, std::string* error);

// Empty when the game can play the map; otherwise why it cannot (wrong size, no entrance
// or exit, a walk from the entrance that leaves the board, stops short of an exit or runs in
// a circle). Cells are named as the map file's line and column, counted from 1.
std::string check_playable(const Map& map);

// The cell an enemy standing at p moves to, by the tile under it; p itself when it does not move.
// Never leaves the grid: a move that would is refused and the enemy stays.
Pos step_from(const Map& map, Pos p);

// True when an enemy standing at p reaches the exit by the movement rules: false when its walk
// stops on a tile that is not an arrow, or runs in a circle.
bool leads_to_exit(const Map& map, Pos p);

// The cells an enemy stands on from the entrance on, the exit left out (it leaves the board
// stepping onto it). Ends early where the walk stops; a circle ends after one step per cell.
std::vector<Pos> route_from_entrance(const Map& map);
