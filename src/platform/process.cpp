// The process's portable half: where it runs and how it ends. Signals, consoles and the end of
// a session differ per system: process_posix.cpp, process_windows.cpp.
#include "platform/process.h"

#include <SDL.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/files.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// A page cannot close itself: it says that the game has ended (web/page.js).
EM_JS(void, tell_page_game_ended, (int status), { if (Module.gameEnded) Module.gameEnded(status); });
#endif

std::string packaged_resource_dir(const std::string& executable_dir) {
    if (executable_dir.empty()) return {};
    std::string dir = executable_dir;
    if (dir.back() != '/' && dir.back() != '\\') dir += '/';
    return is_folder(dir + "assets") ? dir : std::string{};
}

void settle_working_directory(const char* program) {
    char* base = SDL_GetBasePath();
    const std::string dir = packaged_resource_dir(base ? base : "");
    SDL_free(base);
    if (dir.empty()) return;
    std::error_code ec;
    std::filesystem::current_path(std::filesystem::u8path(dir), ec);
    if (ec) std::fprintf(stderr, "%s: cannot change to %s: %s\n", program, dir.c_str(), ec.message().c_str());
}

void announce_end(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
#ifdef __EMSCRIPTEN__
    tell_page_game_ended(status);
#else
    (void)status;
#endif
}
