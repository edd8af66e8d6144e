// The process's portable half: where it runs and how it ends. Signals, consoles and the end of
// a session differ per system: process_posix.cpp, process_windows.cpp.
#include "platform/process.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/files.h"
#include "platform/start_failure.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// A page cannot close itself: it says that the game has ended (web/page.js).
EM_JS(void, tell_page_game_ended, (int status), { if (Module.gameEnded) Module.gameEnded(status); });
#endif

// Tries the program's own folder first, then installed_data below it, and takes a folder only if
// it holds "assets". With "/opt/bin" and "../share/game" the second try is
// "/opt/bin/../share/game/". A result that isn't empty ends in a separator; an empty one tells
// settle_working_directory to stay where it is.
std::string packaged_resource_dir(const std::string& executable_dir, const char* installed_data) {
    if (executable_dir.empty()) return {};
    std::string dir = executable_dir;
    if (dir.back() != '/' && dir.back() != '\\') dir += '/';
    if (is_folder(dir + "assets")) return dir;
    if (installed_data == nullptr) return {};
    const std::string installed = dir + installed_data + "/";
    return is_folder(installed + "assets") ? installed : std::string{};
}

// The fallback for when SDL gives no base path: it finds the program from the name it was started
// with. On failure it returns an empty string and fills *error, which must not be null. Relative
// names and PATH entries are resolved against the current directory, so this has to run before
// that directory is changed.
std::string folder_of_program(const char* own_name, const char* search_path, std::string* error) {
    namespace fs = std::filesystem;
    const std::string name = own_name ? own_name : "";
    if (name.empty()) {
        *error = "the program was started without its own name";
        return {};
    }
#ifdef _WIN32
    const bool has_folder = name.find_first_of("/\\") != std::string::npos;
    const char list_separator = ';';
#else
    const bool has_folder = name.find('/') != std::string::npos;
    const char list_separator = ':';
#endif
    std::string program = name;
    if (!has_folder) {
        // As the shell found it: the first folder of the search path that holds the name.
        program.clear();
        const std::string folders = search_path ? search_path : "";
        // An empty entry means the current directory, hence "<=": for "/bin:" the second pass
        // starts at 5, the size of the list, and tries ".". An empty or unset PATH gets that one
        // pass too.
        for (size_t start = 0; start <= folders.size();) {
            size_t end = folders.find(list_separator, start);
            if (end == std::string::npos) end = folders.size();
            const std::string folder = end > start ? folders.substr(start, end - start) : ".";
            if (is_file(folder + "/" + name)) {
                program = folder + "/" + name;
                break;
            }
            start = end + 1;
        }
        if (program.empty()) {
            *error = "\"" + name + "\" is in no folder of PATH";
            return {};
        }
    }
    std::error_code ec;
    const fs::path resolved = fs::canonical(fs::u8path(program), ec);  // the real file, as SDL gives it
    // The path can resolve without an error and still be a folder, so ec may have no message to
    // add.
    if (ec || !is_file(resolved.u8string())) {
        *error = "\"" + name + "\" leads to no file" + (ec ? ": " + ec.message() : std::string());
        return {};
    }
    std::string folder = resolved.parent_path().u8string();
    // A program directly under the root has "/" as its parent, which must not get a second slash.
    if (folder.empty() || (folder.back() != '/' && folder.back() != '\\')) folder += '/';
    return folder;
}

bool settle_working_directory(const char* program, const char* own_name) {
#ifdef VORREL_INSTALLED_DATA
    const char* installed_data = VORREL_INSTALLED_DATA;
#else
    const char* installed_data = nullptr;
#endif
    // The caller owns SDL's string, which is null on failure, so it is copied before it is freed.
    char* base = SDL_GetBasePath();
    std::string folder = base ? base : "";
    SDL_free(base);
    if (folder.empty()) {
        const std::string sdl_said = SDL_GetError();
        std::string why;
        folder = folder_of_program(own_name, std::getenv("PATH"), &why);
        if (folder.empty()) {
            start_failure("%s: cannot find the game's own folder, which holds its assets: %s, and %s", program,
                          sdl_said.empty() ? "SDL cannot tell where the program lies" : sdl_said.c_str(),
                          why.c_str());
            return false;
        }
    }
    const std::string dir = packaged_resource_dir(folder, installed_data);
    // Finding no assets is not a failure: the working directory stays as it was.
    if (dir.empty()) return true;
    std::error_code ec;
    std::filesystem::current_path(std::filesystem::u8path(dir), ec);
    if (ec) {
        start_failure("%s: cannot change to the game's own folder %s: %s", program, dir.c_str(), ec.message().c_str());
        return false;
    }
    return true;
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
