// The save file. (Being written: the record's format comes with the save-file work.)
#include "config.h"
#include "game.h"
#include "platform/process.h"
#include "platform/window.h"

void continue_game(SDL_Surface* surface) { gameplay(surface); }

void quit_game(SDL_Surface*) {
    close_game_window();
    end_process(0);
}
