#include "platform/clock.h"

#include <SDL.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/events.h"
#include "platform/process.h"

#ifndef __EMSCRIPTEN__  // a page's clock follows the browser's frames: clock_web.cpp
void SystemClock::start() { last_tick_ = SDL_GetPerformanceCounter(); }

// Measured in performance-counter units: whole milliseconds would allow 62.5 frames per second.
// One sleep to the moment the frame is due: waking every millisecond to look at the clock cost
// more than the whole of a quiet frame. The next frame is due a frame after this one was, so
// the sleep's own lateness is not added up; a frame that came late starts the count anew, and
// nothing is caught up.
void SystemClock::tick(int fps) {
    const uint64_t per_second = SDL_GetPerformanceFrequency();
    const uint64_t due = last_tick_ + per_second / static_cast<uint64_t>(fps);
    const uint64_t now = SDL_GetPerformanceCounter();
    if (now >= due) {
        last_tick_ = now;
        return;
    }
    const uint64_t left = due - now;
    const uint64_t left_ns = left / per_second * 1000000000 + left % per_second * 1000000000 / per_second;
    std::this_thread::sleep_for(std::chrono::nanoseconds(left_ns));
    last_tick_ = due;
}
#endif

uint64_t FrameClock::now_ms() { return SDL_GetTicks64(); }

#ifdef __EMSCRIPTEN__
void SystemClock::pause_ms(uint32_t ms) { SDL_Delay(ms); }
#else
// A termination signal (SIGTERM, SIGINT, a hang-up) cuts the sleep short and the pause ends
// there: a shutdown would not wait for it. The sleep goes in short steps, so that a signal that
// comes just before one starts is seen at the next.
void SystemClock::pause_ms(uint32_t ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!termination_requested()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= end) return;
        const auto step = std::min<std::chrono::steady_clock::duration>(end - now, std::chrono::milliseconds(50));
        const auto step_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(step).count();
        timespec wait{static_cast<time_t>(step_ns / 1000000000), static_cast<long>(step_ns % 1000000000)};
        nanosleep(&wait, nullptr);  // a signal ends it early (EINTR); the loop looks at the mark
    }
}
#endif

// A key-waiting screen rests until something happens (a key, a resize, an uncovering) instead
// of waking a thousand times a second; the timeout only bounds how late a missed wake-up is.
void SystemClock::idle() { wait_for_events(100); }

#ifndef __EMSCRIPTEN__
// Leaves the event where it is: the screen takes its whole batch afterwards.
void SystemClock::wait_for_events(uint32_t timeout_ms) { rest_until_events(timeout_ms); }
#endif

namespace {
FrameClock* current = nullptr;
}

FrameClock& frame_clock() {
    static SystemClock system_clock;
    return current ? *current : system_clock;
}

void set_frame_clock(FrameClock* clock) { current = clock; }
