#include "platform/events.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <array>
#include <vector>

#include "platform/gamepad.h"
#include "platform/process.h"
#include "platform/window.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif
// Xlib's internal header describes its event queue; it comes with libx11-dev, beside Xlib.h.
#if defined(SDL_VIDEO_DRIVER_X11) && __has_include(<X11/Xlibint.h>)
#include <X11/Xlibint.h>
#include <dlfcn.h>
#define VORREL_XLIB_QUEUE 1
#include <poll.h>
#endif

namespace {

// One kind of event in SDL's queue. Only touched on the main thread: SDL runs the filter inside
// the pump, which our polls call.
struct Waiting {
    Uint32 first, last;  // its range of event types
    int bound;
    int count = 0;           // in the queue, as far as the filter knows
    bool recounted = false;  // the count was checked against the queue since the last batch
    long dropped = 0;

    bool has(Uint32 type) const { return type >= first && type <= last; }
    int in_queue() const {
        const int n = SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, first, last);
        return n > 0 ? n : 0;
    }
    bool admit() {
        if (count >= bound && !recounted) {
            // Flushes and single polls take events the count never hears of: check once per batch.
            count = in_queue();
            recounted = true;
        }
        if (count >= bound) {
            ++dropped;
            return false;
        }
        ++count;
        return true;
    }
    void taken() {
        count = in_queue();
        recounted = false;
    }
};

// Presses of each key waiting in SDL's queue, and all of them: a flood of one key leaves room
// for the others (the Escape behind it), a flood of many keys still cannot fill the queue.
struct KeyPresses {
    std::array<int, SDL_NUM_SCANCODES> count{};
    int total = 0;
    bool recounted = false;
    long dropped = 0;

    static size_t key_of(const SDL_Event& e) { return static_cast<size_t>(e.key.keysym.scancode) % SDL_NUM_SCANCODES; }
    bool full(size_t key) const { return count[key] >= key_event_bound || total >= key_presses_bound; }
    void recount() {
        count.fill(0);
        total = 0;
        const int n = SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYDOWN);
        if (n <= 0) return;
        std::vector<SDL_Event> waiting(static_cast<size_t>(n));
        const int got = SDL_PeepEvents(waiting.data(), n, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYDOWN);
        for (int i = 0; i < got; ++i) ++count[key_of(waiting[static_cast<size_t>(i)])];
        total = got > 0 ? got : 0;
    }
    bool admit(const SDL_Event& e) {
        const size_t key = key_of(e);
        if (full(key) && !recounted) {
            recount();
            recounted = true;
        }
        if (full(key)) {
            ++dropped;
            return false;
        }
        ++count[key];
        ++total;
        return true;
    }
    void taken() {
        recount();
        recounted = false;
    }
    static constexpr int key_presses_bound = 16 * key_event_bound;
};

Waiting pointer{SDL_MOUSEMOTION, SDL_MOUSEWHEEL, pointer_event_bound};
KeyPresses presses;
// Releases and text: the game reads neither, so a bound on them all is enough.
Waiting key_rest{SDL_KEYUP, SDL_TEXTINPUT, key_event_bound};
long keys_dropped_by_xlib = 0;
long dropped_by_last_batch = 0;
bool flood_passing = false;  // a batch dropped events; memory goes back after the next quiet one
long memory_given_back = 0;

int SDLCALL admit(void*, SDL_Event* event) {
    if (pointer.has(event->type)) {
        if (!place_pointer_event(*event)) return 0;  // over the bars: not counted, never seen
        return pointer.admit() ? 1 : 0;
    }
    if (event->type == SDL_KEYDOWN) return presses.admit(*event) ? 1 : 0;
    if (key_rest.has(event->type)) return key_rest.admit() ? 1 : 0;
    return 1;
}

long dropped_in_all() { return pointer.dropped + presses.dropped + key_rest.dropped + keys_dropped_by_xlib; }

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

#ifdef VORREL_XLIB_QUEUE
// The X display of the game's window; none before the window or away from X11.
Display* x11_display() {
    SDL_Window* window = game_window();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return nullptr;
    return info.info.x11.display;
}

// Xlib turns each key event read from the server into a queue entry through these; returning
// False leaves it out of the queue.
using WireToEvent = Bool (*)(Display*, XEvent*, xEvent*);
WireToEvent xlib_key_press = nullptr;
WireToEvent xlib_key_release = nullptr;
std::array<bool, 256> key_down{};       // its last press went into the queue, its release not yet
std::array<bool, 256> press_dropped{};  // its last press was left out: so is its release
std::array<int, 256> presses_read{};    // presses of each key let in since the last batch
int all_presses_read = 0;
// However many keys flood, few enough go into Xlib's queue for SDL's search. Only keys count:
// the Escape behind a flood of clicks still goes in.
constexpr int presses_read_bound = 4 * key_event_bound;

Bool read_key(Display* display, XEvent* event, xEvent* wire) {
    const bool press = (wire->u.u.type & 0x7f) == KeyPress;
    const WireToEvent convert = press ? xlib_key_press : xlib_key_release;
    if (!convert || !convert(display, event, wire)) return False;
    const size_t code = event->xkey.keycode & 0xffu;
    if (press) {
        if (presses_read[code] < key_event_bound && all_presses_read < presses_read_bound) {
            ++presses_read[code];
            ++all_presses_read;
            key_down[code] = true;
            press_dropped[code] = false;
            return True;
        }
        if (!key_down[code]) press_dropped[code] = true;  // a held key's repeat needs no mark
        ++keys_dropped_by_xlib;
        return False;
    }
    if (key_down[code]) {
        key_down[code] = false;
        return True;
    }
    if (press_dropped[code]) {
        press_dropped[code] = false;
        ++keys_dropped_by_xlib;
        return False;
    }
    return True;
}

// Puts read_key in front of Xlib's own conversion of key events, once. XESetWireToEvent is
// taken from the library SDL has loaded, which the game does not link.
void guard_xlib_key_queue() {
    static bool tried = false;
    if (tried) return;
    Display* display = x11_display();
    if (!display) return;
    tried = true;
    void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!xlib) return;
    using SetWireToEvent = WireToEvent (*)(Display*, int, WireToEvent);
    const auto set = reinterpret_cast<SetWireToEvent>(dlsym(xlib, "XESetWireToEvent"));
    if (set) {
        xlib_key_press = set(display, KeyPress, read_key);
        xlib_key_release = set(display, KeyRelease, read_key);
    }
    dlclose(xlib);  // SDL still holds it
}
#endif

// Xlib keeps every entry its event queue ever held on a free list until the display closes:
// after a backlog of a hundred thousand events that is tens of megabytes for good.
void free_xlib_queue_entries() {
#ifdef VORREL_XLIB_QUEUE
    Display* display = x11_display();
    if (!display) return;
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

#ifdef VORREL_XLIB_QUEUE
// SDL's look also does chores of its own on a timer (keeping the screen saver off, settling
// focus changes): it still comes a few times a second, and right after the window was sent a
// picture, since waiting for the server's answer may have read events off the connection.
constexpr Uint32 longest_without_look_ms = 250;
Uint32 last_look = 0;
long sent_at_last_look = -1;
#endif

}  // namespace

bool events_may_be_waiting() {
#ifdef VORREL_XLIB_QUEUE
    Display* display = game_display();
    const Uint32 now = SDL_GetTicks();
    // A pad's presses come only from SDL's look at it.
    const bool quiet = display && gamepads_open() == 0 && !termination_requested() &&
                       frames_sent() == sent_at_last_look && now - last_look < longest_without_look_ms &&
                       QLength(display) == 0 &&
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
    // SDL's own wait looks at open pads every millisecond; a look at every frame is enough for
    // a hand and leaves the machine alone in between.
    if (gamepads_open() > 0 && game_display()) {
        if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE || QLength(game_display()) > 0) return;
        pollfd connection{ConnectionNumber(game_display()), POLLIN, 0};
        poll(&connection, 1, static_cast<int>(std::min<uint32_t>(timeout_ms, 1000 / 60)));
        return;
    }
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
    pointer.taken();
    presses.taken();
    key_rest.taken();
    SDL_SetEventFilter(admit, nullptr);
}

void event_queue_taken() {
#ifdef VORREL_XLIB_QUEUE
    guard_xlib_key_queue();
    presses_read.fill(0);
    all_presses_read = 0;
#endif
    pointer.taken();
    presses.taken();
    key_rest.taken();
    const long dropped = dropped_in_all();
    if (dropped != dropped_by_last_batch) {
        dropped_by_last_batch = dropped;
        flood_passing = true;
    } else if (flood_passing) {
        flood_passing = false;
        give_back_flood_memory();
    }
}

long dropped_pointer_events() { return pointer.dropped; }

long dropped_key_events() { return presses.dropped + key_rest.dropped + keys_dropped_by_xlib; }

long flood_memory_given_back() { return memory_given_back; }
