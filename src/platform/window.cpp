#include "platform/window.h"

#include <SDL_ttf.h>

#include <cstdio>

#include "config.h"
#include "platform/events.h"
#include "platform/process.h"

namespace {
SDL_Window* window = nullptr;
}

bool open_game_window() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "vorrel 28: cannot start SDL video: %s\n", SDL_GetError());
        return false;
    }
    watch_termination_signals();
    guard_event_queue();
    if (TTF_Init() != 0) {
        std::fprintf(stderr, "vorrel 28: cannot start SDL_ttf: %s\n", TTF_GetError());
        return false;
    }
    window = SDL_CreateWindow(window_caption, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width,
                              height, 0);
    if (!window) {
        std::fprintf(stderr, "vorrel 28: cannot open the %dx%d window: %s\n", width, height, SDL_GetError());
        return false;
    }
    if (!SDL_GetWindowSurface(window)) {
        std::fprintf(stderr, "vorrel 28: cannot get the window surface: %s\n", SDL_GetError());
        return false;
    }
    return true;
}

SDL_Window* game_window() { return window; }

void set_game_window(SDL_Window* w) { window = w; }

void show_frame(SDL_Surface* surface) {
    if (window && surface == SDL_GetWindowSurface(window)) SDL_UpdateWindowSurface(window);
}

void close_game_window() {
    if (window) SDL_DestroyWindow(window);
    window = nullptr;
    TTF_Quit();
    SDL_Quit();
}
