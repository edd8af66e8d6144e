#ifdef __EMSCRIPTEN__
#include "platform/page.h"

#include <SDL.h>

namespace {

void (*save_on_close)() = nullptr;

// Watchers run inside SDL's push, so this runs within the browser's unload handler itself.
int SDLCALL watch_page(void*, SDL_Event* event) {
    if (event->type == SDL_APP_TERMINATING && save_on_close) save_on_close();
    return 1;
}

}  // namespace

void save_when_page_closes(void (*save)()) {
    save_on_close = save;
    SDL_DelEventWatch(watch_page, nullptr);
    SDL_AddEventWatch(watch_page, nullptr);
}
#endif
