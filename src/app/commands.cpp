// The board's commands: what a click or a key of play does.
#include "app/commands.h"

#include "rules/config.h"
#include "rules/placement.h"
#include "rules/waves.h"
#include "view/layout.h"

// Only create_tower can fill in the refusal; a click on the wave button, on the selector or
// outside all three areas returns it as default-constructed.
Refusal issue_command(int x, int y) {
    const Layout layout = play_layout();
    Refusal refusal;
    if (layout.board_clicks.contains(x, y)) refusal = create_tower(x, y);
    if (layout.wave_button_clicks.contains(x, y)) start_next_wave();
    if (layout.selector_clicks.contains(x, y)) select_tower_kind(tower_kind_index(tower_type) + 1);
    return refusal;
}

void issue_key(SDL_Keycode key) {
    if (key == SDLK_SPACE) start_next_wave();
    // A kind answers to either of its two keys, and its index in tower_kinds is what gets
    // selected.
    for (size_t i = 0; i < tower_kind_count; ++i) {
        if (key == tower_kinds[i].key || key == tower_kinds[i].keypad_key) select_tower_kind(i);
    }
}
