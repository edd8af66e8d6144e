#include "platform/display_loss.h"

#include <SDL.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

// Xlib's own types stay opaque here: only its handler is needed, taken from the library SDL
// has already loaded.
struct XDisplay;
using IOErrorHandler = int (*)(XDisplay*);
using SetIOErrorHandler = IOErrorHandler (*)(IOErrorHandler);

const char* name = "";
int (*words)() = nullptr;

int display_lost(XDisplay*) {
    std::fprintf(stderr, "%s: the display was lost\n", name);
    std::fflush(stderr);
    const int status = words ? words() : 0;
    std::fflush(stdout);
    std::fflush(stderr);
    // No destructors and no atexit handlers: they would talk to a display that is gone.
    _exit(status > 0 ? status : 1);
}

}  // namespace

void watch_display_loss(const char* program, int (*last_words)()) {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) return;
    void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!xlib) return;
    auto set_handler = reinterpret_cast<SetIOErrorHandler>(dlsym(xlib, "XSetIOErrorHandler"));
    if (set_handler) {
        name = program;
        words = last_words;
        set_handler(display_lost);
    }
    dlclose(xlib);  // SDL still holds it
}
