// vorrel 28: start-up.
#include <SDL.h>

#include "game.h"
#include "main.h"
#include "platform/audio.h"
#include "platform/process.h"
#include "platform/window.h"

#ifdef __EMSCRIPTEN__
#include <cstdio>

#include "platform/page.h"
#endif

int main(int, char**) {
    settle_working_directory();
    if (!open_game_window()) {
        close_game_window();
        return 1;
    }
#ifdef __EMSCRIPTEN__
    // Closing or reloading the page saves, as closing the window does.
    save_when_page_closes([] {
        std::string error;
        if (!save_progress(&error)) std::fprintf(stderr, "vorrel 28: cannot save: %s\n", error.c_str());
    });
#endif
    load_settings();
    open_audio();  // without it the game plays silently
    main_menu(game_frame());
}
