// The menu actions that start play.
#include "app/menu_actions.h"

#include "app/gameplay.h"
#include "rules/config.h"

Outcome new_game(SDL_Surface* surface) {
    mode = Mode::campaign;
    return gameplay(surface);
}

Outcome endless(SDL_Surface* surface) {
    mode = Mode::endless;
    return gameplay(surface);
}
