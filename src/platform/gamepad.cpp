// Game controllers: SDL's game controller API knows each pad's layout; this keeps them open and
// makes presses of the d-pad, the stick and the buttons.
#include "platform/gamepad.h"

#include <cstdlib>
#include <vector>

namespace {

constexpr SDL_GameControllerButton no_button = SDL_CONTROLLER_BUTTON_INVALID;
// The stick counts as pushed past half way and as let go under a quarter, so that a stick
// resting near the mark does not press again and again.
constexpr int stick_pressed = 16384;
constexpr int stick_let_go = 8192;

struct Pad {
    SDL_JoystickID id;
    SDL_GameController* controller;
    int x = 0, y = 0;  // the left stick, as its events told
    SDL_GameControllerButton stick = no_button;  // the direction it is pushed, if any
};

// The one direction that repeats: the last pressed, on whichever pad, until it is let go.
struct Held {
    SDL_JoystickID pad = -1;
    SDL_GameControllerButton button = no_button;
    bool by_stick = false;
    uint64_t due_ms = 0;
};

bool started = false;
bool used = false;
std::vector<Pad> pads;
Held held;

Pad* find(SDL_JoystickID id) {
    for (Pad& pad : pads) {
        if (pad.id == id) return &pad;
    }
    return nullptr;
}

bool is_direction(SDL_GameControllerButton button) {
    return button == SDL_CONTROLLER_BUTTON_DPAD_UP || button == SDL_CONTROLLER_BUTTON_DPAD_DOWN ||
           button == SDL_CONTROLLER_BUTTON_DPAD_LEFT || button == SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
}

// How far the stick is pushed towards a direction.
int towards(SDL_GameControllerButton direction, int x, int y) {
    switch (direction) {
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return -x;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return x;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return -y;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return y;
        default: return 0;
    }
}

// The stronger axis decides once it is past the mark; the direction pushed stays until the
// stick comes back under the lower one.
SDL_GameControllerButton stick_direction(int x, int y, SDL_GameControllerButton was) {
    SDL_GameControllerButton strongest = no_button;
    if (std::abs(x) >= std::abs(y) && std::abs(x) >= stick_pressed) {
        strongest = x < 0 ? SDL_CONTROLLER_BUTTON_DPAD_LEFT : SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
    } else if (std::abs(y) > std::abs(x) && std::abs(y) >= stick_pressed) {
        strongest = y < 0 ? SDL_CONTROLLER_BUTTON_DPAD_UP : SDL_CONTROLLER_BUTTON_DPAD_DOWN;
    }
    if (strongest != no_button) return strongest;
    if (was != no_button && towards(was, x, y) > stick_let_go) return was;
    return no_button;
}

void hold(SDL_JoystickID pad, SDL_GameControllerButton button, bool by_stick, uint64_t now_ms) {
    held = Held{pad, button, by_stick, now_ms + gamepad_repeat_delay_ms};
}

SDL_GameControllerButton stick_moved(const SDL_ControllerAxisEvent& motion, uint64_t now_ms) {
    Pad* pad = find(motion.which);
    if (!pad) return no_button;
    if (motion.axis == SDL_CONTROLLER_AXIS_LEFTX) pad->x = motion.value;
    if (motion.axis == SDL_CONTROLLER_AXIS_LEFTY) pad->y = motion.value;
    const SDL_GameControllerButton now = stick_direction(pad->x, pad->y, pad->stick);
    if (now == pad->stick) return no_button;
    pad->stick = now;
    if (held.by_stick && held.pad == pad->id) held = Held{};
    if (now == no_button) return no_button;
    hold(pad->id, now, true, now_ms);
    return now;
}

// A release can be missed (SDL leaves pads' events out while the window is in the background):
// a direction repeats only while the pad still holds it.
bool still_held() {
    const Pad* pad = find(held.pad);
    if (!pad) return false;
    if (held.by_stick) return pad->stick == held.button;
    return SDL_GameControllerGetButton(pad->controller, held.button) == 1;
}

}  // namespace

bool open_gamepads() {
    if (started) return true;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return false;
    started = true;
    take_gamepads();
    return true;
}

void close_gamepads() {
    for (const Pad& pad : pads) SDL_GameControllerClose(pad.controller);
    pads.clear();
    held = Held{};
    used = false;
    if (started) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    started = false;
}

void take_gamepads() {
    if (!started) return;
    for (auto pad = pads.begin(); pad != pads.end();) {
        if (SDL_GameControllerGetAttached(pad->controller)) {
            ++pad;
            continue;
        }
        if (held.pad == pad->id) held = Held{};
        SDL_GameControllerClose(pad->controller);
        pad = pads.erase(pad);
    }
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (!SDL_IsGameController(i) || find(SDL_JoystickGetDeviceInstanceID(i))) continue;
        // A pad SDL cannot open now is looked at again at the next arrival.
        if (SDL_GameController* controller = SDL_GameControllerOpen(i)) {
            pads.push_back(Pad{SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller)), controller});
        }
    }
}

bool is_gamepad_event(const SDL_Event& event) {
    return event.type >= SDL_JOYAXISMOTION && event.type < SDL_FINGERDOWN;
}

SDL_GameControllerButton gamepad_press(const SDL_Event& event, uint64_t now_ms) {
    switch (event.type) {
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_CONTROLLERDEVICEREMOVED:
        case SDL_CONTROLLERDEVICEREMAPPED: take_gamepads(); return no_button;
        case SDL_CONTROLLERBUTTONDOWN: {
            if (!find(event.cbutton.which)) return no_button;
            const auto button = static_cast<SDL_GameControllerButton>(event.cbutton.button);
            used = true;
            if (is_direction(button)) hold(event.cbutton.which, button, false, now_ms);
            return button;
        }
        case SDL_CONTROLLERBUTTONUP:
            if (!held.by_stick && held.pad == event.cbutton.which && held.button == event.cbutton.button) held = Held{};
            return no_button;
        case SDL_CONTROLLERAXISMOTION: {
            const SDL_GameControllerButton pushed = stick_moved(event.caxis, now_ms);
            if (pushed != no_button) used = true;
            return pushed;
        }
        default: return no_button;
    }
}

SDL_GameControllerButton gamepad_repeat(uint64_t now_ms) {
    if (held.button == no_button) return no_button;
    if (!still_held()) {
        held = Held{};
        return no_button;
    }
    if (now_ms < held.due_ms) return no_button;
    held.due_ms += gamepad_repeat_every_ms;
    if (held.due_ms <= now_ms) held.due_ms = now_ms + gamepad_repeat_every_ms;
    return held.button;
}

int gamepads_open() { return static_cast<int>(pads.size()); }

bool gamepad_used() { return used; }
