#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "rules/level_map.h"
#include "rules/config.h"
#include "platform/files.h"
#include "platform/random.h"

namespace {

constexpr int corridor_count = 20;  // fixed, whatever the board size
constexpr size_t min_road_cells = 8;  // entrance to exit, both counted
// A playable map is 20 lines of at most 20 characters, a few hundred bytes; anything much
// larger is refused before it is decoded.
constexpr size_t max_map_bytes = 4096;

Pos neighbour(Pos p, Tile direction) {
    switch (direction) {
        case Tile::upath: return {p.x, p.y - 1};
        case Tile::dpath: return {p.x, p.y + 1};
        case Tile::rpath: return {p.x + 1, p.y};
        default: return {p.x - 1, p.y};
    }
}

Tile& cell(Map& map, Pos p) { return map.raw[static_cast<size_t>(p.y)][static_cast<size_t>(p.x)]; }

// Lays the arrows from the entrance in straight corridors; returns where the head stops.
Pos lay_path(Map& map, Pos entrance_loc) {
    static const std::vector<Tile> directions = {Tile::dpath, Tile::upath, Tile::rpath, Tile::lpath};
    Pos vertex = entrance_loc;
    bool stepped = false;
    for (int i = 0; i < corridor_count; ++i) {
        const int64_t corridor_len = rng().randint(2, 6);
        const Tile corridor_dir = choice(directions);
        // The cell the head leaves must point the way the head goes next.
        if (stepped) cell(map, vertex) = corridor_dir;
        for (int64_t k = 0; k < corridor_len; ++k) {
            const Pos next = neighbour(vertex, corridor_dir);
            if (!map.has_cell(next.x, next.y)) break;  // off the grid counts as wall
            const Tile there = cell(map, next);
            if (there == Tile::wall || is_path(there)) break;
            cell(map, next) = corridor_dir;
            vertex = next;
            stepped = true;
        }
    }
    return vertex;
}

void scatter_water(Map& map, int64_t n) {
    static const std::vector<std::string> moves = {"down", "up", "left", "right"};
    const int64_t amt = n * n / 10;
    int64_t count = 0;
    Pos current_loc;
    current_loc.x = rng().randint(1, n - 2);
    current_loc.y = rng().randint(1, n - 2);
    while (count < amt) {
        Tile& here = cell(map, current_loc);
        if (here == Tile::floor) {
            here = Tile::water;
            ++count;
        }
        // Every pass draws, also the one that makes the last water cell.
        if (rng().randint(1, 100) <= 10) {
            current_loc.x = rng().randint(1, n - 2);
            current_loc.y = rng().randint(1, n - 2);
            continue;
        }
        const std::string& move = choice(moves);
        if (move == "down") current_loc.y += 1;
        if (move == "up") current_loc.y -= 1;
        if (move == "right") current_loc.x += 1;
        if (move == "left") current_loc.x -= 1;
        current_loc.x = std::clamp<int64_t>(current_loc.x, 1, n - 2);
        current_loc.y = std::clamp<int64_t>(current_loc.y, 1, n - 2);
    }
}

}  // namespace

std::string map_path(int64_t level) { return "./assets/maps/map_" + std::to_string(level) + ".txt"; }

bool parse_map(int64_t level, std::string* reason) {
    const std::string path = map_path(level);
    std::string why;
    std::optional<Map> map;
    if (const std::optional<std::string> text = read_whole_file(path, &why, max_map_bytes)) {
        map = read_map_text(*text, &why);
        if (map) why = check_playable(*map);
    }
    if (!map || !why.empty()) {
        std::fprintf(stderr, "vorrel 28: cannot play map %s: %s\n", path.c_str(), why.c_str());
        if (reason) *reason = "cannot play map " + path + ": " + why;
        return false;
    }
    game_map = std::move(map);
    return true;
}

Map draw_map() {
    const int64_t n = map_size;
    Map map;

    std::vector<int64_t> pair = {rng().randrange(1, n - 2), 0};
    pair[1] = choice(std::vector<int64_t>{0, n - 1});
    shuffle(pair);
    const Pos entrance_loc{pair[0], pair[1]};

    for (int64_t r = 0; r < n; ++r) {
        if (r == 0 || r == n - 1) {
            map.raw.emplace_back(static_cast<size_t>(n), Tile::wall);
        } else {
            std::vector<Tile> row(static_cast<size_t>(n), Tile::floor);
            row.front() = Tile::wall;
            row.back() = Tile::wall;
            map.raw.push_back(std::move(row));
        }
    }
    map.entrance = entrance_loc;
    cell(map, entrance_loc) = Tile::entrance;

    const Pos vertex = lay_path(map, entrance_loc);
    map.exit = vertex;
    cell(map, vertex) = Tile::exit;

    scatter_water(map, n);
    return map;
}

bool worth_defending(const Map& map) {
    // Where an enemy can be shot: the entrance and the arrows. The road's length counts the exit too.
    const std::vector<Pos> road = route_from_entrance(map);
    if (road.empty() || road.size() + 1 < min_road_cells) return false;
    for (int64_t row = 1; row < map_size; ++row) {
        for (int64_t column = 0; column < map_size - 1; ++column) {
            if (!map.has_cell(column, row) || map.at(Pos{column, row}) != Tile::floor) continue;
            for (const Pos& p : road) {
                const int64_t dx = p.x - column, dy = p.y - row;
                if (dx * dx + dy * dy <= 2) return true;
            }
        }
    }
    return false;
}

void create_map() {
    // A map with no road, a very short one, or none a tower can reach lets waves walk out
    // unopposed: draw it again from the same source. Every other map is the first draw.
    Map map = draw_map();
    while (!worth_defending(map)) map = draw_map();
    game_map = std::move(map);
}

bool new_map(std::string* why) {
    if (mode == Mode::endless) {
        create_map();
        return true;
    }
    return parse_map(data.level, why);
}
