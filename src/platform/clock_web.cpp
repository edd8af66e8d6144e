// The browser build's frame clock. A page draws only while the game gives control back to the
// browser, so every wait here is a wait for the browser's next animation frame (through
// ASYNCIFY): the canvas shows each pass, and the passes keep the display's beat. A clock on
// SDL_Delay's timers gave about 46 passes a second instead of 60.
#ifdef __EMSCRIPTEN__
#include <SDL.h>
#include <emscripten.h>

#include "platform/clock.h"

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

// Returns after the next key or mouse button on the page, once SDL's own handler has queued it,
// or when the time is up. Waiting on animation frames instead would wake the page 60 times a
// second at the menu (measured: 8.7 % of a core for chromium against 0.3 % for a blank page).
EM_ASYNC_JS(void, next_input, (uint32_t timeout_ms), {
    await new Promise(resolve => {
        const kinds = ['keydown', 'keyup', 'mousedown', 'mouseup', 'wheel', 'touchstart', 'touchend'];
        let timer = 0;
        const done = () => {
            clearTimeout(timer);
            kinds.forEach(kind => removeEventListener(kind, wake, true));
            resolve();
        };
        const wake = () => setTimeout(done, 0);
        timer = setTimeout(done, timeout_ms);
        kinds.forEach(kind => addEventListener(kind, wake, true));
    });
});

// Events reach SDL's queue from the browser's handlers while the game waits here.
void SystemClock::wait_for_events(uint32_t timeout_ms) {
    SDL_PumpEvents();
    if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) return;
    next_input(timeout_ms);
}
#endif
