// Start-up and the main menu.
#pragma once
#include <SDL.h>

#include <array>

#include "gfx/draw.h"

struct MenuEntry {
    const char* text;
    void (*action)(SDL_Surface*);
};

extern const std::array<MenuEntry, 5> menu_entries;

// The main menu's state and one pass of it; main_menu repeats passes for ever.
class MainMenu {
public:
    explicit MainMenu(SDL_Surface* surface);
    void pass();
    int selected() const { return selected_; }

private:
    void draw();
    void handle(const SDL_Event& event);

    SDL_Surface* surface_;
    std::array<SurfacePtr, 5> entries_;
    SurfacePtr arrow_;
    int line_height_ = 0;
    int selected_ = 0;
    int drawn_selected_ = -1;  // what the frame shows; -1 when it shows something else
};

// How long the menu rests at most between two looks at the window (ms).
constexpr uint32_t menu_rest_ms = 100;

[[noreturn]] void main_menu(SDL_Surface* surface);
