// Any bytes as the text of a campaign map file, read the way a level's map is read: the reader
// refuses it or yields a map; a map the playability check accepts is walked from its entrance
// as an enemy would walk it, and no cell read on the way may lie off the grid.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "rules/maps.h"

namespace {

// Longer than any walk on a 20 x 20 board that neither stops nor repeats.
constexpr int max_steps = 400;

[[noreturn]] void fault(const char* what) {
    std::fprintf(stderr, "map_reader_fuzz: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const std::string text(reinterpret_cast<const char*>(bytes), size);
    std::string error;
    const std::optional<Map> map = read_map_text(text, &error);
    if (!map) {
        if (error.empty()) fault("a refused map comes without a reason");
        return 0;
    }
    if (map->raw.size() != split_map_lines(text).size()) fault("the grid has not one row per line");
    if (!check_playable(*map).empty()) return 0;

    if (!map->entrance || !map->exit) fault("a playable map without an entrance or an exit");
    if (!map->has_cell(map->exit->x, map->exit->y)) fault("the exit is off the grid");
    Pos p = *map->entrance;
    for (int step = 0; step <= max_steps; ++step) {
        if (!map->has_cell(p.x, p.y)) fault("the walk reached a cell off the grid");
        (void)map->at(p);  // the sanitizers see the read itself
        const Pos next = step_from(*map, p);
        if (next == p) break;
        p = next;
    }
    if (map->at(p) != Tile::exit) fault("the walk of a playable map stops or circles short of an exit");
    return 0;
}
