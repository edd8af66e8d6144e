// The map of the current level: a campaign file or a generated one.
#pragma once
#include <cstdint>
#include <string>

// Campaign: reads the level's file; endless: generates a map. False (and game_map unchanged)
// when the level's file cannot be played; the reason is on stderr.
bool new_map();
bool parse_map(int64_t level);
void create_map();
std::string map_path(int64_t level);
