#include "test_support.h"

#include <SDL_ttf.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "platform/events.h"
#include "platform/window.h"
#include "rules/config.h"

SDL_Surface* test_surface() {
    static SDL_Window* window = [] {
        if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "dummy", 1);
        if (SDL_Init(SDL_INIT_VIDEO) != 0) throw std::runtime_error(SDL_GetError());
        if (TTF_Init() != 0) throw std::runtime_error(TTF_GetError());
        SDL_Window* w = SDL_CreateWindow("vorrel 28", 0, 0, 1000, 800, 0);
        if (!w) throw std::runtime_error(SDL_GetError());
        guard_event_queue();  // as the game does: before any event is queued
        return w;
    }();
    set_game_window(window, {width, height});
    return game_frame();
}

namespace {

void push(SDL_Event& event) {
    event.common.timestamp = SDL_GetTicks();
    SDL_PushEvent(&event);
}

}  // namespace

void push_key(SDL_Keycode key, bool repeat) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    push(e);
}

void push_key_up(SDL_Keycode key) {
    SDL_Event e{};
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    push(e);
}

void push_click(int x, int y, Uint8 button) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = button;
    e.button.state = SDL_PRESSED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    push(e);
}

void push_quit() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    push(e);
}

void clear_events() {
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

ScriptedClock::ScriptedClock() { set_frame_clock(this); }

ScriptedClock::~ScriptedClock() { set_frame_clock(nullptr); }

void ScriptedClock::tick(int) {
    ++ticks;
    if (on_tick) on_tick(ticks);
}

void ScriptedClock::pause_ms(uint32_t ms) {
    pauses.push_back(ms);
    if (on_pause) on_pause(ms);
}

void ScriptedClock::idle() {
    ++idles;
    if (on_idle) on_idle(idles);
    if (idles > 100000) throw std::runtime_error("a screen waited for a key that never came");
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vorrel-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

WorkingDir::WorkingDir(const std::string& path) : old_(std::filesystem::current_path().string()) {
    std::filesystem::current_path(path);
}

WorkingDir::~WorkingDir() {
    std::error_code ec;
    std::filesystem::current_path(old_, ec);
}

std::string source_dir() { return VORREL_SOURCE_DIR; }
