// The event batch every screen takes.
#pragma once
#include <SDL.h>

#include <vector>

// Takes every pending event at once, in queue order, leaving out held-key repeats. A pad's
// presses come in it as the keys (or the click) of the same actions, and a direction held on the
// pad repeats at a steady pace; the pad's own events stay out.
std::vector<SDL_Event> take_events();
