#include "platform/events.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include "platform/process.h"
#include "platform/window.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif
// Xlib's internal header describes its event queue; it comes with libx11-dev, beside Xlib.h.
#if defined(SDL_VIDEO_DRIVER_X11) && __has_include(<X11/Xlibint.h>)
#include <X11/Xlibint.h>
#define VORREL_XLIB_QUEUE 1
#include <poll.h>
#endif

namespace {

// Only touched on the main thread: SDL runs the filter inside the pump, which our polls call.
int waiting = 0;       // pointer events in the queue, as far as the filter knows
bool recounted = false;  // the count was checked against the queue since the last batch
long dropped = 0;
long dropped_by_last_batch = 0;
bool flood_passing = false;  // a batch dropped events; memory goes back after the next quiet one
long memory_given_back = 0;

bool is_pointer(Uint32 type) { return type >= SDL_MOUSEMOTION && type <= SDL_MOUSEWHEEL; }

int pointer_events_in_queue() {
    const int n = SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_MOUSEMOTION, SDL_MOUSEWHEEL);
    return n > 0 ? n : 0;
}

int SDLCALL admit(void*, SDL_Event* event) {
    if (!is_pointer(event->type)) return 1;
    if (waiting >= pointer_event_bound && !recounted) {
        // Flushes and single polls take events the count never hears of: check once per batch.
        waiting = pointer_events_in_queue();
        recounted = true;
    }
    if (waiting >= pointer_event_bound) {
        ++dropped;
        return 0;
    }
    ++waiting;
    return 1;
}

// Under X11 SDL grabs the pointer at every button press and lets go at the release, so that
// a drag out of the window still reports. Each grab waits for the server's answer, and while
// it waits Xlib reads every event the server holds for us into its own queue: a flood of
// clicks then costs two round trips per click, the game falls behind, and Xlib's queue takes
// the whole backlog. X keeps a held button's events with the window anyway, and the game only
// reads presses.
void read_clicks_without_grabs() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && SDL_strcmp(driver, "x11") == 0) SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
}

// Xlib keeps every entry its event queue ever held on a free list until the display closes:
// after a backlog of a hundred thousand events that is tens of megabytes for good.
void free_xlib_queue_entries() {
#ifdef VORREL_XLIB_QUEUE
    SDL_Window* window = game_window();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
    Display* display = info.info.x11.display;
    LockDisplay(display);
    while (_XQEvent* entry = display->qfree) {
        display->qfree = entry->next;
        Xfree(entry);
    }
    UnlockDisplay(display);
#endif
}

// What a flood made the queues take goes back to the system: freed memory glibc would
// otherwise keep in the middle of the heap.
void give_back_flood_memory() {
    free_xlib_queue_entries();
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    ++memory_given_back;
}

#ifdef VORREL_XLIB_QUEUE
// The X connection of the game's window, found once per window.
struct XConnection {
    SDL_Window* window = nullptr;
    Display* display = nullptr;
};
XConnection x_connection;

Display* game_display() {
    SDL_Window* window = game_window();
    if (window != x_connection.window) {
        x_connection = XConnection{window, nullptr};
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (window && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
            x_connection.display = info.info.x11.display;
        }
    }
    return x_connection.display;
}
#endif

// SDL's look also does chores of its own on a timer (keeping the screen saver off, settling
// focus changes): it still comes a few times a second, and right after the window was sent a
// picture, since waiting for the server's answer may have read events off the connection.
constexpr Uint32 longest_without_look_ms = 250;
Uint32 last_look = 0;
long sent_at_last_look = -1;

}  // namespace

bool events_may_be_waiting() {
#ifdef VORREL_XLIB_QUEUE
    Display* display = game_display();
    const Uint32 now = SDL_GetTicks();
    const bool quiet = display && !termination_requested() && frames_sent() == sent_at_last_look &&
                       now - last_look < longest_without_look_ms && QLength(display) == 0 &&
                       SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_FALSE;
    if (quiet) {
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        if (poll(&connection, 1, 0) == 0) return false;
    }
    last_look = now;
    sent_at_last_look = frames_sent();
#endif
    return true;
}

void rest_until_events(uint32_t timeout_ms) {
#ifdef VORREL_XLIB_QUEUE
    if (!events_may_be_waiting()) {
        pollfd connection{ConnectionNumber(game_display()), POLLIN, 0};
        poll(&connection, 1, static_cast<int>(timeout_ms));
        return;
    }
#endif
    SDL_WaitEventTimeout(nullptr, static_cast<int>(timeout_ms));
}

void guard_event_queue() {
    read_clicks_without_grabs();
    SDL_EventFilter filter = nullptr;
    void* userdata = nullptr;
    if (SDL_GetEventFilter(&filter, &userdata) == SDL_TRUE && filter == admit) return;
    waiting = pointer_events_in_queue();
    SDL_SetEventFilter(admit, nullptr);
}

void event_queue_taken() {
    waiting = pointer_events_in_queue();
    recounted = false;
    if (dropped != dropped_by_last_batch) {
        dropped_by_last_batch = dropped;
        flood_passing = true;
    } else if (flood_passing) {
        flood_passing = false;
        give_back_flood_memory();
    }
}

long dropped_pointer_events() { return dropped; }

long flood_memory_given_back() { return memory_given_back; }
