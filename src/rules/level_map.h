// The map of the current level: a campaign file or a generated one.
#pragma once
#include <cstdint>
#include <string>

#include "rules/maps.h"

// Campaign: reads the level's file; endless: generates a map. False (and game_map unchanged)
// when the level's file cannot be played; the reason is on stderr, and in *why when asked.
bool new_map(std::string* why = nullptr);
bool parse_map(int64_t level, std::string* why = nullptr);
// Endless: draw_map until the map is worth defending, and make it current.
void create_map();
// One map of the generator, draw for draw, whatever road it got.
Map draw_map();
// A road an enemy walks from the entrance to an exit at least 8 cells on (both counted), with a
// floor cell that a level-1 tower (reach: the 8 neighbours) could shoot it from.
bool worth_defending(const Map& map);
std::string map_path(int64_t level);
