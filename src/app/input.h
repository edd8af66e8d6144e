// The event batch every screen takes.
#pragma once
#include <SDL.h>

#include <vector>

// Takes every pending event at once, in queue order, leaving out held-key repeats.
std::vector<SDL_Event> take_events();
