#include "platform/display_loss.h"

#include <SDL.h>
#include <SDL_syswm.h>  // with SDL's X11 driver, Xlib's own types
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/window.h"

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

#if defined(SDL_VIDEO_DRIVER_X11)
using ErrorHandler = int (*)(Display*, XErrorEvent*);
using SetErrorHandler = ErrorHandler (*)(ErrorHandler);
ErrorHandler error_before = nullptr;

unsigned long game_window_id() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    SDL_Window* window = game_window();
    if (!window || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return 0;
    return info.info.x11.window;
}

// Another program may destroy the window (a tool's or window manager's forced close): every later
// request on it fails, and Xlib's default handler would end the process unsaved. An error about
// the game's own window ends the game as a close does: one line, the save, the status it gives.
// Any other error goes on to the handler that was there before.
int window_error(Display* display, XErrorEvent* error) {
    const unsigned long window = game_window_id();
    if (window == 0 || error->resourceid != window) return error_before ? error_before(display, error) : 0;
    if (error->error_code == BadWindow || error->error_code == BadDrawable) {
        std::fprintf(stderr, "%s: the window was destroyed by another program\n", name);
    } else {
        std::fprintf(stderr, "%s: X error %d about the window (request %d)\n", name, error->error_code,
                     error->request_code);
    }
    std::fflush(stderr);
    const int status = words ? words() : 0;
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(status);  // no destructors: they would talk to a window that is gone
}

void watch_window_errors(void* xlib) {
    auto set_handler = reinterpret_cast<SetErrorHandler>(dlsym(xlib, "XSetErrorHandler"));
    if (set_handler) error_before = set_handler(window_error);
}
#else
void watch_window_errors(void*) {}
#endif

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
        watch_window_errors(xlib);
    }
    dlclose(xlib);  // SDL still holds it
}
