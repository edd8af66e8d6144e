// The event batch every screen takes.
#include "app/input.h"

#include "platform/clock.h"
#include "platform/events.h"
#include "platform/gamepad.h"
#include "platform/window.h"
#include "view/layout.h"

namespace {

// What a pad's button does: what a key or a click does for the keyboard and mouse, so that each
// screen reads a pad as it reads them. The next kind has no key, only the selector's square.
struct PadAction {
    SDL_GameControllerButton button;
    SDL_Keycode key;
    bool clicks_selector = false;
};

constexpr PadAction pad_actions[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_UP, SDLK_UP},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDLK_DOWN},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDLK_LEFT},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDLK_RIGHT},
    {SDL_CONTROLLER_BUTTON_A, SDLK_RETURN},
    {SDL_CONTROLLER_BUTTON_B, SDLK_DELETE},
    {SDL_CONTROLLER_BUTTON_X, SDLK_UNKNOWN, true},
    {SDL_CONTROLLER_BUTTON_Y, SDLK_SPACE},
    {SDL_CONTROLLER_BUTTON_START, SDLK_p},
    {SDL_CONTROLLER_BUTTON_BACK, SDLK_h},
};

// The key or click a pad's button stands for; false for a button without one.
bool pad_action_event(SDL_GameControllerButton button, SDL_Event& event) {
    for (const PadAction& action : pad_actions) {
        if (action.button != button) continue;
        event = SDL_Event{};
        if (action.clicks_selector) {
            const SDL_Point at = play_layout().selector_clicks.middle();
            event.type = SDL_MOUSEBUTTONDOWN;
            event.button.button = SDL_BUTTON_LEFT;
            event.button.state = SDL_PRESSED;
            event.button.clicks = 1;
            event.button.x = at.x;
            event.button.y = at.y;
        } else {
            event.type = SDL_KEYDOWN;
            event.key.state = SDL_PRESSED;
            event.key.keysym.sym = action.key;
            event.key.keysym.scancode = SDL_GetScancodeFromKey(action.key);
        }
        event.common.timestamp = SDL_GetTicks();
        return true;
    }
    return false;
}

}  // namespace

std::vector<SDL_Event> take_events() {
    std::vector<SDL_Event> batch;
    SDL_Event event;
    const auto take_press = [&batch](SDL_GameControllerButton button) {
        SDL_Event action;
        if (pad_action_event(button, action)) batch.push_back(action);
    };
    const uint64_t now = frame_clock().now_ms();
    while (events_may_be_waiting() && SDL_PollEvent(&event)) {
        if (is_gamepad_event(event)) {
            take_press(gamepad_press(event, now));
            continue;
        }
        if (!translate_event(event)) continue;
        // Held keys repeat in SDL; the game acts as if key repeat were off.
        if (event.type == SDL_KEYDOWN && event.key.repeat != 0) continue;
        batch.push_back(event);
    }
    take_press(gamepad_repeat(now));
    event_queue_taken();
    return batch;
}
