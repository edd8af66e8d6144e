// SDL's event queue under a flood of pointer events or keys.
#pragma once
#include <cstdint>

// SDL's queue holds at most 65,535 events and drops whatever comes while it is full: after a
// burst of clicks, the Escape or the close request behind them would be lost. Pointer events
// (motion, buttons, wheel) beyond this many waiting are dropped as they arrive instead, so the
// queue never fills and a key or a close request always finds room. No hand comes near it
// between two frames, so ordinary input is never touched.
constexpr int pointer_event_bound = 1024;
// The same for keys: presses of one key beyond this many waiting are dropped as they arrive, so
// that a flood of one key leaves room for any other (the Escape behind it); releases and text,
// which the game does not read, beyond this many. Under X11 the presses of one key beyond this
// many read in one batch are left out of Xlib's own queue too, with their releases: SDL reads
// every key release by searching all of Xlib's queue for a repeat, which made a backlog of keys
// cost the square of its length. A release whose press went through always goes through, so no
// key stays down.
constexpr int key_event_bound = 1024;

// Installs the guard once, right after the window opens and before any batch is read: SDL
// drops every pending event when a filter is set (the window's own watch has seen them). Under X11 it also turns SDL's mouse capture off, so that a click costs no wait for the
// X server and the game reads a flood as fast as it comes; the guard in Xlib's queue comes with
// the first batch, once the window is there. Harmless to call again.
void guard_event_queue();
// A screen has taken its batch: the guard counts again what still waits. The first quiet batch
// after a flood (one that dropped nothing) gives the memory the flood made the queues take
// back to the system, once.
void event_queue_taken();
// Whether a poll of SDL's events may find anything: false only when nothing can be waiting
// anywhere (SDL's queue, Xlib's queue, the X connection, a termination signal) and SDL had a
// full look a moment ago. A pass that finds nothing skips SDL's look at the X server, which
// cost more than the rest of a quiet frame; where that cannot be told (drivers other than
// X11), always true.
bool events_may_be_waiting();
// Rests until an event may be waiting or the time is up. Under X11, while nothing can be
// waiting, it sleeps on the X connection itself rather than in SDL's wait, which looks at the
// server first and goes back to sleep for its whole time when a signal wakes it.
void rest_until_events(uint32_t timeout_ms);
// Pointer events and key events dropped since the start (in SDL's queue and in Xlib's), for
// tests and diagnostics.
long dropped_pointer_events();
long dropped_key_events();
// How many floods have given their memory back since the start, for tests and diagnostics.
long flood_memory_given_back();
