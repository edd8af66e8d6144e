#include "rules/config.h"

#include "rules/sound.h"

Record data;
bool wave_active = false;
EnemyList active_enemies;
std::optional<Map> game_map;
std::optional<KindList> next_wave;
std::optional<KindList> this_wave;
KindList enemies;
std::string tactic = "many-of-one";
std::string tower_type = "white";
std::string mode = "campaign";
bool sound_on = true;
bool record_touched = false;
std::optional<std::string> own_save;
bool save_refused = false;
int passes_since_shot_sound = shot_gap;

void reset_state() {
    data = Record{};
    wave_active = false;
    active_enemies = EnemyList{};
    game_map.reset();
    next_wave.reset();
    this_wave.reset();
    enemies = KindList{};
    tactic = "many-of-one";
    tower_type = "white";
    mode = "campaign";
    sound_on = true;
    record_touched = false;
    own_save.reset();
    save_refused = false;
    passes_since_shot_sound = shot_gap;
}
