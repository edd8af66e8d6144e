#include "platform/clock.h"

#include <SDL.h>

#ifndef __EMSCRIPTEN__  // a page's clock follows the browser's frames: clock_web.cpp
void SystemClock::start() { last_tick_ = SDL_GetPerformanceCounter(); }

// Measured in performance-counter units: whole milliseconds would allow 62.5 frames per second.
void SystemClock::tick(int fps) {
    const uint64_t per_second = SDL_GetPerformanceFrequency();
    const uint64_t frame = per_second / static_cast<uint64_t>(fps);
    uint64_t now = SDL_GetPerformanceCounter();
    while (now - last_tick_ < frame) {
        const uint64_t left_ms = (frame - (now - last_tick_)) * 1000 / per_second;
        SDL_Delay(left_ms > 1 ? static_cast<uint32_t>(left_ms - 1) : 0);
        now = SDL_GetPerformanceCounter();
    }
    last_tick_ = now;
}
#endif

void SystemClock::pause_ms(uint32_t ms) { SDL_Delay(ms); }

// A key-waiting screen rests until something happens (a key, a resize, an uncovering) instead
// of waking a thousand times a second; the timeout only bounds how late a missed wake-up is.
void SystemClock::idle() { wait_for_events(100); }

#ifndef __EMSCRIPTEN__
// Leaves the event where it is: the screen takes its whole batch afterwards.
void SystemClock::wait_for_events(uint32_t timeout_ms) { SDL_WaitEventTimeout(nullptr, static_cast<int>(timeout_ms)); }
#endif

namespace {
FrameClock* current = nullptr;
}

FrameClock& frame_clock() {
    static SystemClock system_clock;
    return current ? *current : system_clock;
}

void set_frame_clock(FrameClock* clock) { current = clock; }
