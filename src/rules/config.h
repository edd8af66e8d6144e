// Settings and the shared state of the game: one definition each, read and assigned by name.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rules/enemy.h"
#include "rules/maps.h"
#include "rules/tactics.h"
#include "rules/tower.h"

// Fixed settings.
constexpr int width = 1000;
constexpr int height = 800;
constexpr int tile_size = 32;
constexpr int map_size = 20;
constexpr int offset_l = width / 2 - map_size * tile_size / 2;   // 180
constexpr int offset_r = width / 2 + map_size * tile_size / 2;   // 820
constexpr int offset_u = height / 2 - map_size * tile_size / 2;  // 80
constexpr int offset_d = height / 2 + map_size * tile_size / 2;  // 720
constexpr int game_speed = 10;  // frames per enemy step unit and per shot
constexpr const char* window_caption = "vorrel 28";

// The progress record: the only state that outlives the process (through the save file).
struct Record {
    int64_t level = 1;
    int64_t score = 0;
    std::vector<Tower> towers;  // placement order; the record owns them
    int64_t money = 50;
    int64_t wave = 1;
    int64_t core = 30;  // may fall below 0
};

// Which game is played; not saved: "continue" plays on in the mode it finds.
enum class Mode : uint8_t { campaign, endless };

using EnemyList = std::vector<std::shared_ptr<Enemy>>;
using KindList = std::vector<std::string>;

extern Record data;
extern bool wave_active;
extern EnemyList active_enemies;  // spawn order, dead ones included until the wave closes
extern std::optional<Map> game_map;
extern std::optional<KindList> next_wave;
extern std::optional<KindList> this_wave;
extern KindList enemies;  // spawn queue, next one first
extern Tactic tactic;
extern std::string tower_type;
extern Mode mode;
extern bool sound_on;  // the player's choice (M), kept in the settings file
extern bool facts_kept;  // T: Tab's view stays on without Tab held; kept in the settings file
// False while the record is the untouched start-up one (nothing loaded, nothing played): a quit
// then has nothing of this run to store and leaves an existing readable save as it is.
extern bool record_touched;
// The save file's bytes as this run last loaded ("continue") or wrote them: a quit that replaces
// any other save keeps that one aside first.
extern std::optional<std::string> own_save;
// "continue" refused the save file in this run: a quit then writes the record even with nothing
// played, and keeps the refused file aside.
extern bool save_refused;
extern int passes_since_shot_sound;  // counted while a wave runs, up to shot_gap
// The main menu's line under its entries: why an entry did nothing, or what a finished game
// means; empty when it says nothing. The next key in the menu clears it.
extern std::string menu_message;

// Puts every shared value back to its start-of-process value. For tests; the game never calls it.
void reset_state();
