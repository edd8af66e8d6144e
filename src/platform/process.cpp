#include "platform/process.h"

#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cerrno>

#include "platform/files.h"

std::string packaged_resource_dir(const std::string& executable_dir) {
    if (executable_dir.empty()) return {};
    std::string dir = executable_dir;
    if (dir.back() != '/') dir += '/';
    return is_folder(dir + "assets") ? dir : std::string{};
}

void settle_working_directory() {
    char* base = SDL_GetBasePath();
    const std::string dir = packaged_resource_dir(base ? base : "");
    SDL_free(base);
    if (!dir.empty() && ::chdir(dir.c_str()) != 0) {
        std::fprintf(stderr, "vorrel 28: cannot change to %s: %s\n", dir.c_str(), std::strerror(errno));
    }
}

void end_process(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(status);
}
