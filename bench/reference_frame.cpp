// The yardstick of the CPU measurement: what any SDL program pays to show a 1000 x 800 window
// at 60 frames a second, filling and flipping the whole window every frame and caring for
// nothing else. Runs until it gets a close request or a signal.
//   reference_frame                 presents the way SDL chooses by default
//   reference_frame shared-memory   presents through X11 shared memory on the x11 driver, the
//                                   way the game chooses (an SDL_FRAMEBUFFER_ACCELERATION in
//                                   the environment still decides, as for the game)
#include <SDL.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "reference_frame: %s\n", SDL_GetError());
        return 1;
    }
    const bool shared_memory = argc > 1 && std::strcmp(argv[1], "shared-memory") == 0;
    const char* driver = SDL_GetCurrentVideoDriver();
    // Before the window surface is first made, as the game's own choice is.
    if (shared_memory && driver && std::strcmp(driver, "x11") == 0) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    SDL_Window* window = SDL_CreateWindow("reference frame", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1000, 800, 0);
    if (!window) {
        std::fprintf(stderr, "reference_frame: %s\n", SDL_GetError());
        return 1;
    }
    const Uint64 per_frame = SDL_GetPerformanceFrequency() / 60;
    Uint64 last = SDL_GetPerformanceCounter();
    Uint8 shade = 0;
    for (;;) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT) {
                SDL_Quit();
                return 0;
            }
        }
        SDL_Surface* surface = SDL_GetWindowSurface(window);
        if (surface) {
            SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, shade, shade, shade));
            SDL_UpdateWindowSurface(window);
        }
        shade = static_cast<Uint8>((shade + 1) % 32);
        while (SDL_GetPerformanceCounter() - last < per_frame) SDL_Delay(1);
        last += per_frame;
    }
}
