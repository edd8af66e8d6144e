#ifdef __EMSCRIPTEN__
#include "platform/page.h"

#include <SDL.h>
#include <emscripten.h>

namespace {

void (*save_on_close)() = nullptr;

// Watchers run inside SDL's push, so this runs within the browser's unload handler itself.
int SDLCALL watch_page(void*, SDL_Event* event) {
    if (event->type == SDL_APP_TERMINATING && save_on_close) save_on_close();
    return 1;
}

}  // namespace

// Phones close tabs, and browsers discard hidden ones, without beforeunload: the page calls this
// as it goes (pagehide) and as it is hidden, while it can still store files (web/save_folder.js).
extern "C" EMSCRIPTEN_KEEPALIVE void save_as_page_goes() {
    if (save_on_close) save_on_close();
}

void save_when_page_closes(void (*save)()) {
    save_on_close = save;
    SDL_DelEventWatch(watch_page, nullptr);
    SDL_AddEventWatch(watch_page, nullptr);
}
#endif
