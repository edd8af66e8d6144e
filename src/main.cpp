// vorrel 28: start-up.
#include <SDL.h>

#include "game.h"
#include "main.h"
#include "platform/audio.h"
#include "platform/process.h"
#include "platform/window.h"

int main(int, char**) {
    settle_working_directory();
    if (!open_game_window()) {
        close_game_window();
        return 1;
    }
    load_settings();
    open_audio();  // without it the game plays silently
    main_menu(game_frame());
}
