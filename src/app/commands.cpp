// The board's commands: what a click or a key of play does.
#include "app/commands.h"

#include "gfx/text.h"
#include "rules/config.h"
#include "rules/placement.h"
#include "rules/sound.h"
#include "view/assets.h"

namespace {

// The wave button's command, from a click or from Space.
void start_next_wave() {
    if (wave_active) return;
    wave_active = true;
    play_sound(Sound::wave_start);
}

// The selector's command: the kind at place i of tower_types becomes the selected one.
void select_tower_kind(size_t i) { tower_type = tower_types[i % tower_types.size()]; }

}  // namespace

void issue_command(int x, int y) {
    const int line = line_height();
    if (x >= offset_l + tile_size && x <= offset_r - tile_size && y >= offset_u + tile_size &&
        y <= offset_d - tile_size) {
        create_tower(x, y);
    }
    if (x >= width / 2 - 160 && x <= width / 2 + 160 && y >= height - line - 10 && y <= height - 10) {
        start_next_wave();
    }
    const int sel_left = (width + offset_r - tile_size) / 2;
    const int sel_right = (width + offset_r + tile_size) / 2;
    if (x >= sel_left && x <= sel_right && y >= height / 2 + line && y <= height / 2 + line + tile_size) {
        select_tower_kind(tower_kind_index(tower_type) + 1);
    }
}

void issue_key(SDL_Keycode key) {
    switch (key) {
        case SDLK_1: case SDLK_KP_1: select_tower_kind(0); break;
        case SDLK_2: case SDLK_KP_2: select_tower_kind(1); break;
        case SDLK_3: case SDLK_KP_3: select_tower_kind(2); break;
        case SDLK_4: case SDLK_KP_4: select_tower_kind(3); break;
        case SDLK_SPACE: start_next_wave(); break;
        default: break;
    }
}
