#include "platform/start_failure.h"

#include <SDL.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// A page's message box is an alert, which holds the page until answered: the page says it on its
// own line instead (web/page.js), with a button to load the game again.
EM_JS(void, tell_page_start_failed, (const char* line), {
    if (Module.startFailed) Module.startFailed(UTF8ToString(line));
});
#endif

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
#ifdef __EMSCRIPTEN__
    (void)caption;
    tell_page_start_failed(kept_line);
#else
    const char* driver = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (driver && std::strcmp(driver, "dummy") == 0) return;
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, kept_line, nullptr);
#endif
}
