// Start-up and the main menu.
#pragma once
#include <SDL.h>

#include <array>
#include <string>

#include "app/outcome.h"
#include "gfx/draw.h"

struct MenuEntry {
    const char* text;
    Outcome (*action)(SDL_Surface*);
};

extern const std::array<MenuEntry, 5> menu_entries;

// The main menu's state and one pass of it; main_menu repeats passes until the player quits.
class MainMenu {
public:
    explicit MainMenu(SDL_Surface* surface);
    Outcome pass();
    int selected() const { return selected_; }

private:
    void draw();
    void blit_message();
    void blit_hint();
    Outcome handle(const SDL_Event& event);

    SDL_Surface* surface_;
    std::array<SurfacePtr, 5> entries_;
    SurfacePtr arrow_;
    int line_height_ = 0;
    int selected_ = 0;
    int drawn_selected_ = -1;  // what the frame shows; -1 when it shows something else
    std::string drawn_message_;  // the message line the frame shows
    bool drawn_sound_ = true;    // the sound switch the hint line shows
};

constexpr int message_margin = 20;  // the message line keeps this far from the frame's sides
constexpr int message_size = 20;    // its font size, where it fits
constexpr int hint_size = 16;       // the hint line of keys at the frame's foot
constexpr int hint_margin = 10;     // from the frame's bottom edge

// The hint line: the menu's keys, and "sound off" while it is off.
std::string menu_hint();

// How long the menu rests at most between two looks at the window (ms).
constexpr uint32_t menu_rest_ms = 100;

// Returns once the player quit, from the menu or from any screen it opened.
void main_menu(SDL_Surface* surface);
