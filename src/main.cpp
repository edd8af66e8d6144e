// vorrel 28: start-up.
#include <SDL.h>

#include "app/main_menu.h"
#include "app/settings.h"
#include "gfx/text.h"
#include "platform/process.h"
#include "platform/window.h"
#include "rules/config.h"
#include "rules/sound.h"

#ifdef __EMSCRIPTEN__
#include <cstdio>

#include "app/save_file.h"
#include "platform/page.h"
#endif

int main(int, char**) {
    settle_working_directory(window_caption);
    if (!open_game_window({width, height}, window_caption)) {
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
    if (!open_game_font()) {
        close_audio();
        close_game_window();
        return 1;
    }
    main_menu(game_frame());
}
