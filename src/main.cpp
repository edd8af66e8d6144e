// vorrel 28: start-up.
#include <cstdio>

#include <SDL.h>

#include "app/ended_save.h"
#include "app/main_menu.h"
#include "app/save_file.h"
#include "app/settings.h"
#include "gfx/text.h"
#include "platform/crash.h"
#include "platform/display_loss.h"
#include "platform/events.h"
#include "platform/gamepad.h"
#include "platform/process.h"
#include "platform/start_failure.h"
#include "platform/window.h"
#include "rules/config.h"
#include "rules/sound.h"

#ifdef __EMSCRIPTEN__
#include "platform/page.h"
#endif

// The first line of every run in the log, and of every crash report: which game wrote them.
constexpr const char* game_name_and_version = "vorrel 28, version " VORREL_VERSION;

int main(int, char** argv) {
    // Before anything is read or written: without its own folder the game would play without its
    // assets and save wherever it was started.
    if (!settle_working_directory(window_caption, argv[0])) {
        show_start_failure(window_caption);
        return 1;
    }
    keep_log(log_path, game_name_and_version);
    report_crashes(save_folder, game_name_and_version, log_path);
    // The last run crashed: the menu says where its report is, once.
    if (const auto report = untold_crash_report(save_folder)) {
        menu_message = "The game crashed last time; its report is " + *report;
    }
    if (!open_game_window({width, height}, window_caption)) {
        show_start_failure(window_caption);
        close_game_window();
        return 1;
    }
    // Before the first batch is read: a click flood must not bury a later Escape or close.
    guard_event_queue();
    // Without SDL's game controllers the game plays on with the keys and the mouse.
    if (!open_gamepads()) std::fprintf(stderr, "%s: no gamepads: %s\n", window_caption, SDL_GetError());
#ifdef __EMSCRIPTEN__
    // Closing or reloading the page saves, as closing the window does.
    save_when_page_closes([] { save_on_quit(); });
#endif
    load_settings();
    // After a restart over a game that ended, "continue" would only show its credits again.
    if (menu_message.empty()) menu_message = ended_save_words();
    open_audio();  // without it the game plays silently
    if (!open_game_font()) {
        show_start_failure(window_caption);
        close_audio();
        close_game_window();
        return 1;
    }
    // Without its display the game cannot go on; it saves on the way out.
    watch_display_loss(window_caption, save_on_quit);
    save_when_session_ends(save_on_quit);
    main_menu(game_frame());
    const int status = save_on_quit();
    close_audio();
    close_gamepads();
    close_game_window();
    announce_end(status);
    return status;
}
