/*
 * Formats a failure into one static buffer, prints it to stderr and can later show the same text
 * in a message box; a second failure overwrites the first.
 */
#include "platform/start_failure.h"

#include <SDL.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

char kept_line[1024] = "";

}  // namespace

void start_failure(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    // Text past 1023 characters is cut, and the result still ends in a null.
    std::vsnprintf(kept_line, sizeof kept_line, format, args);
    va_end(args);
    std::fprintf(stderr, "%s\n", kept_line);
}

void show_start_failure(const char* caption) {
    if (!kept_line[0]) return;
    const char* driver = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (driver && std::strcmp(driver, "dummy") == 0) return;
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, kept_line, nullptr);
}
