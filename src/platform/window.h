// The one window of the game and how the frame reaches it.
//
// Every screen draws on the frame, a surface of the game's own size that lives as long
// as the window. Presenting copies what changed in it to the window at whatever size the window
// has: 1:1 at the frame's size, otherwise scaled to fit (aspect kept, centred, black bars around it,
// smoothly filtered). The window's own surface is never handed out: any size change frees it.
#pragma once
#include <SDL.h>

// Brings up SDL's video, SDL_ttf and the window with its caption, at the frame's size or, on a
// smaller desktop, the largest size of the same aspect that fits, with SDL's text input off.
// False, with one line on stderr (which starts with the caption) naming what failed; also when
// SDL found no display and took a driver that shows nothing, which it was not asked for.
bool open_game_window(SDL_Point frame, const char* caption);
// Whether SDL's video driver shows a window: true for any but the ones that show nothing
// (offscreen, dummy), and for those only when asked (the SDL_VIDEODRIVER hint, a name or a list).
bool video_driver_shows(const char* driver, const char* asked);
SDL_Window* game_window();
// Adopts a window made elsewhere (tests make their own under the dummy driver) and makes its
// frame, once per window.
void set_game_window(SDL_Window* window, SDL_Point frame);
// The frame every screen draws on; nullptr before a window is set.
SDL_Surface* game_frame();
// Presents what changed in the frame since the last call: nothing at all when nothing did, only
// the changed parts otherwise, everything after the window changed size or was uncovered. Does
// nothing when the surface is not the frame.
void show_frame(SDL_Surface* surface);
void close_game_window();

// What the game sees of an event from the window: false for events the game never sees (F11,
// which toggles fullscreen here).
bool translate_event(SDL_Event& event);
// A pointer event as SDL queues it (the event queue's guard calls this): its window position
// becomes a frame position with the window's size at that moment, the size the player saw when
// making it, even when a size change is read in the same batch. False for a press or release
// of a button over the black bars, which the game never sees.
bool place_pointer_event(SDL_Event& event);
void toggle_fullscreen();

// The window's size on opening, for the usable area of the desktop.
SDL_Point opening_size(SDL_Point frame, SDL_Rect usable);
// Where the frame lands in a window of the given size.
SDL_Rect frame_place(SDL_Point frame, int window_w, int window_h);
// How many times show_frame sent pixels to the window (for tests: a frame without news sends none).
long frames_sent();
