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

std::string packaged_resource_dir(const std::string& executable_dir, const char* installed_data) {
    if (executable_dir.empty()) return {};
    std::string dir = executable_dir;
    if (dir.back() != '/' && dir.back() != '\\') dir += '/';
    if (is_folder(dir + "assets")) return dir;
    if (installed_data == nullptr) return {};
    const std::string installed = dir + installed_data + "/";
    return is_folder(installed + "assets") ? installed : std::string{};
}

void settle_working_directory(const char* program) {
#ifdef VORREL_INSTALLED_DATA
    const char* installed_data = VORREL_INSTALLED_DATA;
#else
    const char* installed_data = nullptr;
#endif
    char* base = SDL_GetBasePath();
    const std::string dir = packaged_resource_dir(base ? base : "", installed_data);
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
