// The game unit: menu actions, the gameplay loop and everything it calls, the save file.
#pragma once
#include <SDL.h>

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "config.h"
#include "damage.h"
#include "draw.h"

// ---- game_assets.cpp: the images of one entry into play ----

constexpr int max_tower_level = 5;
constexpr size_t tower_kind_count = tower_types.size();

// sprites[level][kind index]; nullptr where a kind cannot reach that level.
using SpriteTable = std::array<std::array<SDL_Surface*, tower_kind_count>, max_tower_level + 1>;
using TileImages = std::array<SDL_Surface*, tile_kind_count>;  // indexed by Tile
using EnemyImages = std::unordered_map<std::string, SDL_Surface*>;

struct TowerImages {
    std::array<SDL_Color, tower_kind_count> color{};
    std::array<SDL_Surface*, tower_kind_count> gui_square{};
    SpriteTable sprites{};
};

struct Assets {
    TowerImages tower;
    SDL_Surface* type_label = nullptr;  // "Tower type"
    TileImages tiles{};
    EnemyImages enemy_imgs;
    KindList enemy_types;  // in the folder's own order
    std::vector<SurfacePtr> owned;  // every surface above, freed when the entry ends
};

// Index of a tower kind in tower_types; tower_types.size() for an unknown name.
size_t tower_kind_index(const std::string& kind);

// Builds every image of play from the files under ./assets. False, with one line on stderr,
// when a fixed image is missing or no enemy image can be loaded.
bool load_assets(SDL_Surface* surface, Assets& assets);

// ---- game_board.cpp: board, HUD, selector and clicks ----

struct Layout {
    SDL_Rect tower_sqr;       // the tower-type selector square
    SDL_Rect type_text_rect;  // its "Tower type" label
};
Layout compute_layout(const Assets& assets);

// A HUD text rendered once per value: frames render it again only when its value changes.
struct HudText {
    bool valid = false;
    int64_t first = 0;
    int64_t second = 0;
    SurfacePtr image;
};

// A tower as the background shows it: what must change for the background to be redrawn.
struct TowerMark {
    int64_t x = 0;
    int64_t y = 0;
    int64_t level = 0;
    size_t kind = 0;  // index in tower_types; tower_kind_count for an unknown name
};

// What the frames of one entry into play carry over from one to the next. The background
// (black fill, selector, label, board, towers, wave button) only changes with the map, the
// towers and the selected kind, so it is drawn once and copied into each frame; a tower placed
// or upgraded, or another kind selected, redraws only the few cells that show it.
struct FrameCache {
    SurfacePtr background;
    SurfacePtr button_text;  // "Start next wave!", rendered once
    Uint32 format = 0;       // the frame surface the background was made for
    bool had_map = false;
    std::vector<std::vector<Tile>> board;
    size_t selected = 0;
    std::vector<TowerMark> towers;
    std::vector<SDL_Rect> parts;  // the changed parts of one frame, kept to save allocations
    std::array<HudText, 4> hud;   // wave, money, core, score
    // What was drawn on the frame since its background was last put back (enemies, shots, the
    // HUD, or another screen): only that, and the changed parts, are copied back next frame.
    std::unique_ptr<DamageGrid> drawn_over;
    bool hud_shown = false;  // the frame holds the HUD of the values in `hud`
    // For the frame-cost test: whole redraws of the background, redraws of a changed part, and
    // frames that copied the whole background into the frame.
    int background_draws = 0;
    int part_draws = 0;
    int whole_copies = 0;
};

// Draws the frame's fixed part: background (from the cache when nothing it shows changed) and
// the four HUD boxes. The same pixels as drawing everything anew in the frame's order.
void draw_frame(SDL_Surface* surface, const Assets& assets, const Layout& layout, FrameCache& cache);

void blit_level(SDL_Surface* surface, const TileImages& tiles);
void blit_tower(SDL_Surface* surface, const SpriteTable& tower_imgs, const Tower& tower);
void blit_info(SDL_Surface* surface, double pos_x, double pos_y, SDL_Color color, const std::string& text);
void blit_next_wave(SDL_Surface* surface);
void issue_command(int x, int y);
// The hotkeys of play, the same commands as the clicks: 1 to 4 select the kinds of
// tower_types in order, Space starts the next wave as the wave button does.
void issue_key(SDL_Keycode key);
// Rounds half to even, as the HUD anchors are rounded.
int round_half_even(double v);

// ---- game_maps.cpp: the map of the current level ----

// Campaign: reads the level's file; endless: generates a map. False (and game_map unchanged)
// when the level's file cannot be played; the reason is on stderr.
bool new_map();
bool parse_map(int64_t level);
void create_map();
std::string map_path(int64_t level);

// ---- game_waves.cpp: waves and spawning ----

void new_wave(const KindList& enemy_types);
void blit_enemies(SDL_Surface* surface, const EnemyImages& enemy_imgs, KindList& queue);
// A map replaced under a running wave (endless play entered again, "continue" into another
// level) can leave enemies where no arrow leads to the exit; they would stand for ever and the
// wave could never close. Takes them off the board, at no cost and for no reward.
void send_off_stranded_enemies();

// ---- game_towers.cpp: placement and firing ----

void create_tower(int x, int y);
void blit_shots(SDL_Surface* surface, std::vector<Tower>& towers);

// ---- game_loop.cpp: the gameplay loop ----

// The images of one entry into play and what its frames carry over.
struct Play {
    Assets assets;
    Layout layout{};
    FrameCache cache;
    // F: two passes of the rules per frame shown. Leaving play ends it: the next entry starts
    // with a fresh Play.
    bool fast_forward = false;
    bool unshown = false;   // the pass that just ran was the first of a fast-forward pair
    SurfacePtr fast_mark;   // "2x", made when first needed
};

// What every entry does before its first pass: the asset set-up, the first wave and the
// level's map. False when play cannot start; the reason is on stderr.
bool enter_play(SDL_Surface* surface, Play& play);

enum class PassEnd { next, leave };
// One pass after the end test: frame, spawning and firing, wave close, level advance,
// movement, events, the clock's wait and the flip. PassEnd::leave ends the loop at once.
// In fast-forward every other pass skips the wait and the flip.
PassEnd play_pass(SDL_Surface* surface, Play& play);

void gameplay(SDL_Surface* surface);

// ---- game_menu.cpp: menu actions and credits ----

void new_game(SDL_Surface* surface);
void endless(SDL_Surface* surface);
void credits(SDL_Surface* surface);
// Takes every pending event at once, in queue order, leaving out held-key repeats.
std::vector<SDL_Event> take_events();

// ---- game_save.cpp: the save file ----

constexpr const char* save_folder = "../data";
constexpr const char* save_path = "../data/saved_data.pckl";

std::string encode_record(const Record& record);
// Reads a whole record or nothing: *error says why a file was refused.
std::optional<Record> decode_record(const std::string& bytes, std::string* error);
// Writes the record atomically; false, with the reason, when it could not.
bool save_record(const Record& record, std::string* error);

void continue_game(SDL_Surface* surface);
// What quit writes (the progress record, an unreadable old save put aside), without ending.
bool save_progress(std::string* error);
[[noreturn]] void quit_game(SDL_Surface* surface);

// ---- game_settings.cpp: the player's settings ----

// Beside the save; the save file itself knows nothing of it.
constexpr const char* settings_path = "../data/settings.txt";

std::string encode_settings();
// What a settings file says about sound; nothing, with *error, when it says something else.
std::optional<bool> decode_settings(const std::string& text, std::string* error);
// At start-up: sets sound_on from the file; a missing or damaged file means sound on and one
// line on stderr, never a refusal to start.
void load_settings();
bool save_settings(std::string* error);
// M: turns sound on or off and keeps the choice for the next run.
void toggle_sound();
bool is_sound_key(const SDL_Event& event);
