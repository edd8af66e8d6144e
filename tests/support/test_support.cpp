/*
 * Gives tests a real window, hand-made input events, a frame clock they steer, and folders and
 * maps of their own. Events go through SDL's queue, so a screen reads them as it would a player's.
 * ScriptedClock, TempDir and WorkingDir tie their effect to their lifetime: the constructor
 * applies it and the destructor takes it back. The window is the exception, made once and kept for
 * the whole process. Setup that fails throws, which stops the test at the cause.
 */
#include "test_support.h"

#include <SDL_ttf.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "platform/events.h"
#include "platform/files.h"
#include "platform/window.h"
#include "rules/config.h"

SDL_Surface* test_surface() {
    // The static initializer runs once; if it throws, window stays unset and the next call tries
    // again.
    static SDL_Window* window = [] {
        // Must come before SDL_Init, which picks the video driver from this variable.
        if (!std::getenv("SDL_VIDEODRIVER")) set_env("SDL_VIDEODRIVER", "dummy");
        if (SDL_Init(SDL_INIT_VIDEO) != 0) throw std::runtime_error(SDL_GetError());
        if (TTF_Init() != 0) throw std::runtime_error(TTF_GetError());
        SDL_Window* w = SDL_CreateWindow("vorrel 28", 0, 0, 1000, 800, 0);
        if (!w) throw std::runtime_error(SDL_GetError());
        guard_event_queue();  // as the game does: before any event is queued
        return w;
    }();
    // Outside the initializer, so every call hands the window and frame size over again.
    set_game_window(window, {width, height});
    return game_frame();
}

namespace {

void push(SDL_Event& event) {
    event.common.timestamp = SDL_GetTicks();
    // SDL copies the event into its queue, so the caller's local one may go out of scope.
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

void push_motion(SDL_Point p) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = p.x;
    e.motion.y = p.y;
    push(e);
}

void push_quit() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    push(e);
}

void clear_events() {
    // Pumping first brings pending system events into the queue, so the flush drops those too.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

// Registers this object by address, and the destructor passes null whichever clock is set, so keep
// one alive at a time.
ScriptedClock::ScriptedClock() { set_frame_clock(this); }

ScriptedClock::~ScriptedClock() { set_frame_clock(nullptr); }

void ScriptedClock::tick(int fps) {
    ++ticks;
    // Whole division: a cap of 30 adds 1 and a cap of 20 adds 2, so one tick at 30 moves now_ms to
    // 2 * 1000 / 60 = 33. A cap of 0 adds nothing.
    if (fps > 0 && fps < 60) slow_sixtieths += 60 / fps - 1;
    if (on_tick) on_tick(ticks);
}

void ScriptedClock::pause_ms(uint32_t ms) {
    pauses.push_back(ms);
    if (on_pause) on_pause(ms);
}

void ScriptedClock::idle() {
    ++idles;
    if (on_idle) on_idle(idles);
    // Turns an endless wait into a failed test; the hook has already run, so a key it pushes on
    // this call comes too late.
    if (idles > 100000) throw std::runtime_error("a screen waited for a key that never came");
}

// create_directory reports whether it made the folder, so a name another process took first is
// never shared: the portable form of mkdtemp.
TempDir::TempDir() {
    static std::mt19937_64 names{std::random_device{}()};
    const std::filesystem::path temp = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto candidate = temp / ("vorrel-test-" + std::to_string(names() % 1000000000000ULL));
        std::error_code ec;
        // With ec, an error counts as a failed attempt and the next name is tried instead of
        // throwing.
        if (std::filesystem::create_directory(candidate, ec)) {
            path_ = candidate.generic_u8string();
            return;
        }
    }
    throw std::runtime_error("no temporary folder could be made in " + temp.u8string());
}

void set_env(const char* name, const char* value) {
#ifdef _WIN32
    _putenv_s(name, value ? value : "");  // an empty value removes the variable there
#else
    if (value) {
        setenv(name, value, 1);
    } else {
        unsetenv(name);
    }
#endif
}

TempDir::~TempDir() {
    std::error_code ec;
    // Removes symbolic links themselves and does not follow them, so the repository's assets
    // linked by make_fixture_assets survive. The ec form keeps the destructor from throwing.
    std::filesystem::remove_all(path_, ec);
}

// The old folder is noted before the change; if the change throws, the destructor does not run and
// nothing needs undoing.
WorkingDir::WorkingDir(const std::string& path) : old_(std::filesystem::current_path().string()) {
    std::filesystem::current_path(path);
}

WorkingDir::~WorkingDir() {
    std::error_code ec;
    std::filesystem::current_path(old_, ec);
}

std::string source_dir() { return VORREL_SOURCE_DIR; }

std::string read_bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

namespace {

std::string fixture_maps_dir() { return source_dir() + "/tests/support/maps"; }

}  // namespace

Map fixture_map(int64_t level) {
    std::string why;
    const auto text = read_whole_file(fixture_maps_dir() + "/map_" + std::to_string(level) + ".txt", &why);
    if (!text) throw std::runtime_error(why);
    std::optional<Map> map = read_map_text(*text, &why);
    // Without a map, why keeps the reader's reason; otherwise check_playable overwrites it, and an
    // empty answer means playable.
    if (!map || !(why = check_playable(*map)).empty()) throw std::runtime_error("fixture map: " + why);
    return *map;
}

void make_fixture_assets(const std::string& folder) {
    namespace fs = std::filesystem;
    const fs::path assets = fs::path(folder) / "assets";
    // A real folder rather than a link, so the fixture maps copied below do not land in the
    // repository.
    fs::create_directories(assets / "maps");
    for (const fs::directory_entry& entry : fs::directory_iterator(source_dir() + "/assets")) {
        if (entry.path().filename() == "maps") continue;
        // mingw's library has no symbolic links (Windows wants a privilege for them): a copy.
        std::error_code ec;
        fs::create_directory_symlink(entry.path(), assets / entry.path().filename(), ec);
        if (ec) fs::copy(entry.path(), assets / entry.path().filename(), fs::copy_options::recursive);
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(fixture_maps_dir())) {
        // Throws if the target exists, so folder must not already hold these maps.
        fs::copy_file(entry.path(), assets / "maps" / entry.path().filename());
    }
}
