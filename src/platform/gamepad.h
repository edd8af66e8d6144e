// Game controllers through SDL's game controller API: every pad plugged in is open, and what its
// buttons and left stick do comes out as SDL's button names.
#pragma once
#include <SDL.h>

#include <cstdint>

// A direction held on the d-pad or the stick repeats after this long, then at this pace, as a
// held key would in a text field: the board's outline crosses the board in about two seconds.
constexpr uint64_t gamepad_repeat_delay_ms = 300;
constexpr uint64_t gamepad_repeat_every_ms = 100;

// Starts SDL's game controller subsystem and takes the pads already plugged in. False when SDL
// cannot (SDL_GetError says why): the game then plays without pads.
bool open_gamepads();
// Lets go of every pad and of SDL's subsystem; the next open starts afresh, unused.
void close_gamepads();
// Takes the pads plugged in since the last look and lets go of those pulled out. A screen that
// dropped its events (and with them the pads' arrivals) calls it.
void take_gamepads();
// Whether the event comes from a pad (SDL's joystick and controller events): screens read pads
// only through gamepad_press.
bool is_gamepad_event(const SDL_Event& event);
// A pad's event, as a screen takes it: a pad plugged in or pulled out is taken or let go. The
// button pressed, with the left stick pushed out of its middle as the d-pad's direction that
// way; SDL_CONTROLLER_BUTTON_INVALID for anything else. now_ms starts a direction's repeat.
SDL_GameControllerButton gamepad_press(const SDL_Event& event, uint64_t now_ms);
// The held direction when its repeat is due at now_ms (the next one is counted from then);
// otherwise SDL_CONTROLLER_BUTTON_INVALID. A late look gives one repeat, not the missed ones.
SDL_GameControllerButton gamepad_repeat(uint64_t now_ms);
// Pads open now: while there is one, the screens look at SDL's events at every frame (a pad's
// presses come only from looking) instead of resting until something arrives.
int gamepads_open();
// Whether any pad's button or stick was pressed since the start.
bool gamepad_used();
