#include "platform/events.h"

#include <SDL.h>

namespace {

// Only touched on the main thread: SDL runs the filter inside the pump, which our polls call.
int waiting = 0;       // pointer events in the queue, as far as the filter knows
bool recounted = false;  // the count was checked against the queue since the last batch
long dropped = 0;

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

}  // namespace

void guard_event_queue() {
    SDL_EventFilter filter = nullptr;
    void* userdata = nullptr;
    if (SDL_GetEventFilter(&filter, &userdata) == SDL_TRUE && filter == admit) return;
    waiting = pointer_events_in_queue();
    SDL_SetEventFilter(admit, nullptr);
}

void event_queue_taken() {
    waiting = pointer_events_in_queue();
    recounted = false;
}

long dropped_pointer_events() { return dropped; }
