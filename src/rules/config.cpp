/*
 * Defines the game's shared variables with their start values; reset_state assigns the same values
 * again by hand, so a variable added or a start value changed here needs the same edit there.
 */
#include "rules/config.h"

#include "rules/sound.h"

Record data;
bool wave_active = false;
EnemyList active_enemies;
std::optional<Map> game_map;
std::optional<KindList> next_wave;
std::optional<KindList> this_wave;
KindList enemies;
Tactic tactic = Tactic::many_of_one;
std::string tower_type = "white";
Mode mode = Mode::campaign;
bool sound_on = true;
bool facts_kept = false;
bool record_touched = false;
std::optional<std::string> own_save;
bool save_refused = false;
// Starts full, so the first shot of a run is heard at once instead of after shot_gap passes.
int passes_since_shot_sound = shot_gap;
std::string menu_message;

void reset_state() {
    data = Record{};
    wave_active = false;
    active_enemies = EnemyList{};
    game_map.reset();
    next_wave.reset();
    this_wave.reset();
    enemies = KindList{};
    tactic = Tactic::many_of_one;
    tower_type = "white";
    mode = Mode::campaign;
    sound_on = true;
    facts_kept = false;
    record_touched = false;
    own_save.reset();
    save_refused = false;
    passes_since_shot_sound = shot_gap;
    menu_message.clear();
}
