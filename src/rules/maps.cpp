/*
 * Turns map text into a tile grid, decides whether an enemy can walk it, and answers where an
 * enemy goes next. Text passes through split_map_lines as code points, then read_map_text makes
 * tiles and turns border arrows into the entrance and exit. check_playable judges the finished
 * grid; it runs the size test first because the walk test depends on it. intended_step holds the
 * movement rule for them all: check_walk uses it raw to report a step off the grid, while
 * step_from turns such a step into standing still for leads_to_exit and route_from_entrance.
 */
#include "rules/maps.h"

#include <array>
#include <cstdio>

namespace {

// Indexed by the value of Tile in tile_name, so the order must match the enum's.
constexpr std::array<const char*, tile_kind_count> tile_names = {
    "wall", "floor", "water", "upath", "dpath", "lpath", "rpath", "entrance", "exit"};

// The board's size rules: 20 rows, none wider than the board, and every cell a click can reach.
constexpr size_t map_rows = 20;
// Also sizes the visited table in check_walk, so a longer row must never get that far.
constexpr size_t max_row_cells = 20;
constexpr size_t min_clickable_cells = 19;

// Bytes that are not UTF-8 come out as U+DC80..U+DCFF, code points that no valid text yields,
// so the reader can still say where they are.
constexpr char32_t first_bad_byte = 0xDC00;

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Decodes one UTF-8 sequence at text[i]; returns its length, 0 when the bytes there are not UTF-8
// (overlong forms, surrogates and values past U+10FFFF included).
size_t decode_utf8(const std::string& text, size_t i, char32_t* out) {
    // Has no bounds check: past the lead byte it may be used only after the length test below.
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        *out = lead;
        return 1;
    }
    size_t len = 0;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        len = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        len = 3;
        // The second byte alone settles these cases: after E0 a value below A0 would be overlong,
        // and after ED one above 9F would be a surrogate. F0 and F4 below work alike, for overlong
        // forms and for values past U+10FFFF.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        len = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (i + len > text.size()) return 0;
    if (byte(1) < low || byte(1) > high) return 0;
    // Keeps the lead's payload bits: the mask is 1F, 0F or 07 for lengths 2, 3 and 4. For E2 80 A8
    // the value goes 2, 0x80, 0x2028, a line separator.
    char32_t value = lead & (0xFF >> (len + 1));
    for (size_t k = 1; k < len; ++k) {
        if (!is_continuation(byte(k))) return 0;
        value = (value << 6) | (byte(k) & 0x3F);
    }
    *out = value;
    return len;
}

// Compares decoded code points, so a stray byte 0x85, which arrives as U+DC85, does not end a
// line.
bool ends_line(char32_t c) {
    switch (c) {
        case U'\n': case U'\r': case U'\v': case U'\f':
        case 0x1C: case 0x1D: case 0x1E:
        case 0x85: case 0x2028: case 0x2029:
            return true;
        default:
            return false;
    }
}

// Entrance and exit have no character of their own; only apply_border_rule makes them.
std::optional<Tile> tile_of_char(char32_t c) {
    switch (c) {
        case U'#': return Tile::wall;
        case U'.': return Tile::floor;
        case U'w': return Tile::water;
        case U'^': return Tile::upath;
        case U'v': return Tile::dpath;
        case U'<': return Tile::lpath;
        case U'>': return Tile::rpath;
        default: return std::nullopt;
    }
}

// The border rule: only the first condition that holds for the cell is looked at.
Tile apply_border_rule(Tile kind, size_t r, size_t n, size_t c, size_t m) {
    // Arrows that run along the border, and tiles that are not arrows, keep their kind.
    auto pick = [kind](Tile inward, Tile outward) {
        if (kind == inward) return Tile::entrance;
        if (kind == outward) return Tile::exit;
        return kind;
    };
    // Rows come before columns, so in a corner only the vertical arrows count: '>' at the top left
    // stays a plain arrow.
    if (r == 0) return pick(Tile::dpath, Tile::upath);
    if (r == n - 1) return pick(Tile::upath, Tile::dpath);
    if (c == 0) return pick(Tile::rpath, Tile::lpath);
    // m is the length of this row, so the last cell of a short row is border too.
    if (c == m - 1) return pick(Tile::lpath, Tile::rpath);
    return kind;
}

std::string describe_char(char32_t c) {
    char buf[48];
    if (c >= first_bad_byte + 0x80 && c <= first_bad_byte + 0xFF) {
        std::snprintf(buf, sizeof buf, "invalid UTF-8 byte 0x%02X", static_cast<unsigned>(c - first_bad_byte));
    } else if (c >= 0x20 && c < 0x7F) {
        std::snprintf(buf, sizeof buf, "unknown character '%c'", static_cast<char>(c));
    } else {
        std::snprintf(buf, sizeof buf, "unknown character U+%04X", static_cast<unsigned>(c));
    }
    return buf;
}

// Columns count code points, not bytes, because positions come from decoded lines.
std::string where(Pos p) {
    return "line " + std::to_string(p.y + 1) + ", column " + std::to_string(p.x + 1);
}

// Where an enemy on p would go by the movement rules, inside the grid or not.
Pos intended_step(const Map& map, Pos p) {
    switch (map.at(p)) {
        case Tile::rpath: return {p.x + 1, p.y};
        case Tile::lpath: return {p.x - 1, p.y};
        case Tile::dpath: return {p.x, p.y + 1};
        case Tile::upath: return {p.x, p.y - 1};
        case Tile::entrance: {
            // The entrance tile no longer tells which arrow it was, so the direction comes from
            // its place on the border. The sides are tested first, so an entrance in a corner
            // moves sideways.
            const auto last = static_cast<int64_t>(map.raw[static_cast<size_t>(p.y)].size()) - 1;
            if (p.x == last) return {p.x - 1, p.y};
            if (p.x == 0) return {p.x + 1, p.y};
            if (p.y == 0) return {p.x, p.y + 1};
            return {p.x, p.y - 1};
        }
        // Returning p itself is the signal for "does not move" that the callers compare against.
        default: return p;
    }
}

char arrow_char(Tile kind) {
    switch (kind) {
        case Tile::upath: return '^';
        case Tile::dpath: return 'v';
        case Tile::lpath: return '<';
        default: return '>';
    }
}

std::string check_size(const Map& map) {
    if (map.raw.size() != map_rows) {
        return "it has " + std::to_string(map.raw.size()) + " lines, not " + std::to_string(map_rows);
    }
    for (size_t r = 0; r < map.raw.size(); ++r) {
        const size_t len = map.raw[r].size();
        if (len > max_row_cells) {
            return "line " + std::to_string(r + 1) + " is " + std::to_string(len) +
                   " characters long, longer than " + std::to_string(max_row_cells);
        }
        if (len < min_clickable_cells) {
            return "line " + std::to_string(r + 1) + " is " + std::to_string(len) +
                   " characters long, shorter than " + std::to_string(min_clickable_cells);
        }
    }
    return "";
}

// Follows an enemy from the entrance: it must reach an exit, never stop on the way, never
// come back to a cell it has left and never step off the grid.
std::string check_walk(const Map& map) {
    std::array<std::array<bool, max_row_cells>, map_rows> seen{};
    // Needs what check_playable has tested before: an entrance that is a real cell, and a grid
    // within the bounds of seen.
    Pos p = *map.entrance;
    while (map.at(p) != Tile::exit) {
        if (seen[static_cast<size_t>(p.y)][static_cast<size_t>(p.x)]) {
            return where(p) + ": the path from the entrance comes back here and never reaches the exit";
        }
        seen[static_cast<size_t>(p.y)][static_cast<size_t>(p.x)] = true;
        const Pos next = intended_step(map, p);
        // Without this test the next round would find p already seen and report a circle instead
        // of a dead end.
        if (next == p) {
            return where(p) + ": the path from the entrance ends on " + tile_name(map.at(p)) +
                   ", short of the exit";
        }
        // Must come before the move, since at() does not check its position. Rows may differ in
        // length: 'v' in the 20th column above a row of 19 cells steps off the map.
        if (!map.has_cell(next.x, next.y)) {
            const std::string what =
                map.at(p) == Tile::entrance ? "the entrance" : std::string("this '") + arrow_char(map.at(p)) + "'";
            return where(p) + ": an enemy on " + what + " would step off the map";
        }
        p = next;
    }
    return "";
}

}  // namespace

const char* tile_name(Tile kind) { return tile_names[static_cast<size_t>(kind)]; }

// Arrows only: the entrance and the exit do not count, though enemies walk on them.
bool is_path(Tile kind) {
    return kind == Tile::upath || kind == Tile::dpath || kind == Tile::lpath || kind == Tile::rpath;
}

bool Map::has_cell(int64_t column, int64_t row) const {
    // The sign is tested before the cast, which would turn a negative row into a huge one.
    if (row < 0 || static_cast<uint64_t>(row) >= raw.size()) return false;
    return column >= 0 && static_cast<uint64_t>(column) < raw[static_cast<size_t>(row)].size();
}

std::vector<std::u32string> split_map_lines(const std::string& text) {
    std::vector<std::u32string> lines;
    std::u32string line;
    bool open = false;  // whether characters have come since the last line ending
    for (size_t i = 0; i < text.size();) {
        char32_t c = 0;
        size_t len = decode_utf8(text, i, &c);
        // Consuming one byte keeps the loop moving and lets decoding resume at the very next byte.
        if (len == 0) {
            c = first_bad_byte + static_cast<unsigned char>(text[i]);
            len = 1;
        }
        i += len;
        if (!ends_line(c)) {
            line.push_back(c);
            open = true;
            continue;
        }
        if (c == U'\r' && i < text.size() && text[i] == '\n') ++i;  // CR LF is one ending
        lines.push_back(std::move(line));
        line.clear();
        open = false;
    }
    // A final line ending adds no empty line: "a\n" gives one line, "a\n\n" two, and empty text
    // none.
    if (open) lines.push_back(std::move(line));
    return lines;
}

// Checks characters only, so empty text yields an empty map, which check_playable then refuses.
// *error is written only on failure and may be null.
std::optional<Map> read_map_text(const std::string& text, std::string* error) {
    const std::vector<std::u32string> lines = split_map_lines(text);
    Map map;
    const size_t n = lines.size();
    for (size_t r = 0; r < n; ++r) {
        const std::u32string& line = lines[r];
        std::vector<Tile> row;
        row.reserve(line.size());
        for (size_t c = 0; c < line.size(); ++c) {
            const std::optional<Tile> read = tile_of_char(line[c]);
            if (!read) {
                if (error) *error = where({static_cast<int64_t>(c), static_cast<int64_t>(r)}) + ": " +
                                    describe_char(line[c]);
                return std::nullopt;
            }
            const Tile kind = apply_border_rule(*read, r, n, c, line.size());
            const Pos here{static_cast<int64_t>(c), static_cast<int64_t>(r)};
            if (kind == Tile::entrance) map.entrance = here;  // the last one in reading order wins
            // Earlier exits keep their exit tile, so a walk can end on one that is not recorded
            // here.
            if (kind == Tile::exit) map.exit = here;
            row.push_back(kind);
        }
        map.raw.push_back(std::move(row));
    }
    return map;
}

std::string check_playable(const Map& map) {
    std::string why = check_size(map);
    if (!why.empty()) return why;
    if (!map.entrance) return "it has no entrance (an arrow on the border that points in)";
    if (!map.exit) return "it has no exit (an arrow on the border that points out)";
    // read_map_text records only real cells, but the fields are public and other code may fill
    // them.
    if (!map.has_cell(map.entrance->x, map.entrance->y)) return "its entrance is not on the map";
    if (!map.has_cell(map.exit->x, map.exit->y)) return "its exit is not on the map";
    return check_walk(map);
}

// '<' in the top left corner points to column -1, so the enemy stays at column 0.
Pos step_from(const Map& map, Pos p) {
    if (!map.has_cell(p.x, p.y)) return p;
    const Pos next = intended_step(map, p);
    return map.has_cell(next.x, next.y) ? next : p;
}

// Counts steps instead of marking cells, so unlike check_walk it works for a grid of any size.
// Starting on the exit counts as reaching it.
bool leads_to_exit(const Map& map, Pos p) {
    size_t cells = 0;
    for (const auto& row : map.raw) cells += row.size();
    // A walk that has not arrived after one step per cell has come round to a cell it left.
    for (size_t k = 0; k <= cells; ++k) {
        if (!map.has_cell(p.x, p.y)) return false;
        if (map.at(p) == Tile::exit) return true;
        const Pos next = step_from(map, p);
        if (next == p) return false;
        p = next;
    }
    return false;
}

std::vector<Pos> route_from_entrance(const Map& map) {
    std::vector<Pos> route;
    if (!map.entrance || !map.has_cell(map.entrance->x, map.entrance->y)) return route;
    size_t cells = 0;
    for (const auto& row : map.raw) cells += row.size();
    Pos p = *map.entrance;
    // The size limit is what ends a circle, whose cells may then appear more than once.
    while (map.at(p) != Tile::exit && route.size() < cells) {
        // Added before the step, so a cell where the walk gets stuck is still part of the route.
        route.push_back(p);
        const Pos next = step_from(map, p);
        if (next == p) break;
        p = next;
    }
    return route;
}
