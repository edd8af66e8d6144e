// The event batch every screen takes.
#include "app/input.h"

#include "platform/events.h"
#include "platform/window.h"

std::vector<SDL_Event> take_events() {
    std::vector<SDL_Event> batch;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (!translate_event(event)) continue;
        // Held keys repeat in SDL; the game acts as if key repeat were off.
        if (event.type == SDL_KEYDOWN && event.key.repeat != 0) continue;
        batch.push_back(event);
    }
    event_queue_taken();
    return batch;
}
