// Helpers shared by the tests: a window under SDL's dummy driver, scripted events, a clock
// that does not wait, temporary folders, and the tests' own maps.
#pragma once
#include <SDL.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "rules/maps.h"

// The frame of a real 1000 x 800 window, the surface every screen draws on (dummy video driver unless the environment
// says otherwise). SDL, SDL_ttf and the window are brought up once per test program.
SDL_Surface* test_surface();

void push_key(SDL_Keycode key, bool repeat = false);
void push_key_up(SDL_Keycode key);
void push_click(int x, int y, Uint8 button = SDL_BUTTON_LEFT);
inline void push_click(SDL_Point p, Uint8 button = SDL_BUTTON_LEFT) { push_click(p.x, p.y, button); }
// A move of the mouse to a window position.
void push_motion(SDL_Point p);
void push_quit();
// Drops whatever is queued, so that a test starts from an empty queue.
void clear_events();

// A frame clock that never waits. Hooks let a test act at a given frame, pause or idle call.
class ScriptedClock : public FrameClock {
public:
    ScriptedClock();
    ~ScriptedClock() override;

    void start() override { ++starts; }
    void tick(int fps) override;
    void pause_ms(uint32_t ms) override;
    void idle() override;
    void wait_for_events(uint32_t) override { ++waits; }
    // Time goes on only at the frame cap's waits, a sixtieth of a second each at 60 frames a
    // second; a slower cap's wait counts its own longer time.
    uint64_t now_ms() override { return static_cast<uint64_t>(ticks + slow_sixtieths) * 1000 / 60; }

    int waits = 0;  // rests of a screen between two looks at its events
    int starts = 0;
    int ticks = 0;  // frames completed
    int slow_sixtieths = 0;  // what waits of a cap below 60 added beyond a sixtieth each
    int idles = 0;
    std::vector<uint32_t> pauses;
    std::function<void(int tick)> on_tick;     // after the frame's events, before its flip
    std::function<void(uint32_t ms)> on_pause;
    std::function<void(int idle)> on_idle;
};

// A fresh temporary folder that is removed with everything in it at the end of the scope.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Sets an environment variable, or removes it when value is null (setenv has no Windows form).
void set_env(const char* name, const char* value);

// Makes a folder the working directory for a scope and returns to the old one afterwards.
class WorkingDir {
public:
    explicit WorkingDir(const std::string& path);
    ~WorkingDir();
    WorkingDir(const WorkingDir&) = delete;
    WorkingDir& operator=(const WorkingDir&) = delete;

private:
    std::string old_;
};

// The repository root (where ./assets lives).
std::string source_dir();

// A file's bytes as they are on disk; "" where it cannot be read.
std::string read_bytes(const std::filesystem::path& file);

// The tests' own maps (tests/support/maps: levels 1, 2 and 10), so that a change to a campaign
// map fails only the tests about campaign maps and balance. Level 1 comes in from the left on
// row 2 and leaves at the bottom; level 2 comes in from the top and leaves on the right; level
// 10 runs straight down column 18.
Map fixture_map(int64_t level);
// Makes folder/assets as the game reads it: the repository's images and sounds, and the fixture
// maps where the campaign's would be.
void make_fixture_assets(const std::string& folder);
