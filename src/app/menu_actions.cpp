// The menu actions that start play.
#include "app/menu_actions.h"

#include "app/gameplay.h"
#include "app/save_file.h"
#include "rules/config.h"

Outcome new_game(SDL_Surface* surface) {
    mode = Mode::campaign;
    return gameplay(surface);
}

Outcome endless(SDL_Surface* surface) {
    mode = Mode::endless;
    return gameplay(surface);
}

Outcome continue_game(SDL_Surface* surface) {
    // A refused load has set the menu's message and left the record alone, so going back shows the
    // menu with the reason.
    if (!load_saved_game()) return Outcome::back;
    return gameplay(surface);
}
