// The menu actions that start play.
#include "app/menu_actions.h"

#include "app/gameplay.h"
#include "rules/config.h"

void new_game(SDL_Surface* surface) {
    mode = "campaign";
    gameplay(surface);
}

void endless(SDL_Surface* surface) {
    mode = "endless";
    gameplay(surface);
}
