// The browser build's frame clock. A page draws only while the game gives control back to the
// browser, so every wait here is a wait for the browser's next animation frame (through
// ASYNCIFY): the canvas shows each pass, and the passes keep the display's beat. A clock on
// SDL_Delay's timers gave about 46 passes a second instead of 60.
#ifdef __EMSCRIPTEN__
#include <SDL.h>
#include <emscripten.h>

#include "platform/clock.h"
#include "platform/gamepad.h"

// The timestamp of the next animation frame, in milliseconds on emscripten_get_now's scale.
EM_ASYNC_JS(double, next_animation_frame, (), {
    return await new Promise(resolve => requestAnimationFrame(resolve));
});

// Passes so far, for the browser test and the measurements.
EM_JS(void, count_pass, (), { Module.passes = (Module.passes || 0) + 1; });

namespace {

uint64_t to_us(double ms) { return static_cast<uint64_t>(ms * 1000.0); }

}  // namespace

// last_tick_ holds the time the last pass was due, in microseconds.
void SystemClock::start() { last_tick_ = to_us(emscripten_get_now()); }

// Displays refresh 60 times a second or faster: a pass goes at the first frame within a quarter
// of a pass of its due time, so a 60 Hz display's jitter never skips one and a 144 Hz one still
// gives 60. The due times keep their beat; after a stall (a hidden tab gets no frames) they
// start afresh instead of racing to catch up.
void SystemClock::tick(int fps) {
    const double frame = 1000.0 / fps;
    const double due = static_cast<double>(last_tick_) / 1000.0 + frame;
    double now = 0;
    do {
        now = next_animation_frame();
    } while (now < due - frame / 4);
    last_tick_ = to_us(now - due > 2 * frame ? now : due);
    count_pass();
}

// Returns when SDL has queued an event from the page (wake_on_event calls Module.wakeGame), or
// when timeout_ms is up; a negative timeout waits for the event alone. Nothing wakes the page in
// between: a timer or animation frames would (measured: 8.7 % of a core for chromium at the
// menu on animation frames, against 0.3 % for a blank page).
EM_ASYNC_JS(void, next_event, (double timeout_ms), {
    await new Promise(resolve => {
        let waiting = true;
        let timer = 0;
        const done = () => {
            if (!waiting) return;
            waiting = false;
            clearTimeout(timer);
            if (Module.wakeGame === wake) Module.wakeGame = null;
            resolve();
        };
        // After SDL's own handler has queued the event and returned.
        const wake = () => setTimeout(done, 0);
        Module.wakeGame = wake;
        if (timeout_ms >= 0) timer = setTimeout(done, timeout_ms);
    });
});

EM_JS(void, wake_game, (), { if (Module.wakeGame) Module.wakeGame(); });

namespace {

// Every event that reaches SDL's queue passes here, whichever page event brought it.
int wake_on_event(void*, SDL_Event*) {
    wake_game();
    return 1;
}

// True when an event waits already; otherwise makes sure the next one wakes the game.
bool event_waiting() {
    static bool watching = false;
    if (!watching) {
        SDL_AddEventWatch(wake_on_event, nullptr);
        watching = true;
    }
    SDL_PumpEvents();
    return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0;
}

}  // namespace

// The timeout bounds a missed wake-up on the desktop; here every event SDL queues wakes the
// wait, and the screens that wait here change on nothing else, so none is set.
void SystemClock::wait_for_events(uint32_t) {
    // The Gamepad API tells of no press: SDL sees one only when it looks, at every frame.
    if (gamepads_open() > 0) {
        next_animation_frame();
        return;
    }
    if (!event_waiting()) next_event(-1);
}

int SystemClock::rest(int fps, int longest) {
    if (gamepads_open() > 0 || event_waiting()) return 0;
    const double start = emscripten_get_now();
    next_event(longest > 0 ? longest * 1000.0 / fps : -1.0);
    const double passed = (emscripten_get_now() - start) * fps / 1000.0;
    const int passes = static_cast<int>(passed);
    return longest > 0 && passes > longest ? longest : passes;
}
#endif
