#include "platform/window.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/damage.h"
#include "platform/process.h"
#include "platform/scale.h"
#include "platform/start_failure.h"
#include "platform/surface.h"

namespace {

SurfacePtr new_surface(int w, int h, Uint32 format) {
    return SurfacePtr(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format));
}

// The frame, what the window last got of it, and where it went.
struct Presenter {
    SDL_Window* window = nullptr;
    SurfacePtr frame;
    SurfacePtr shown;   // the frame as last presented, for scaled windows (1:1 compares with the window)
    SurfacePtr scaled;  // the frame at the window's scale, in the frame's format
    std::unique_ptr<DamageGrid> changed;
    SmoothScaler scaler;
    SDL_Surface* last_target = nullptr;
    int last_w = 0, last_h = 0;
    bool stale = true;  // the window needs the whole picture
    SDL_Point windowed{0, 0};  // the window's size before fullscreen
    long sent = 0;
    std::vector<SDL_Rect> rects;
    SDL_Point size{0, 0};  // the frame's, fixed by the game
    // Where SDL has no window surface in the window's pixel format (a 30-bit screen), a renderer
    // converts a stand-in of ours at each present.
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    SurfacePtr stand_in;
};

Presenter present;

// Size changes, uncovering and fullscreen come as window events; they are seen as SDL queues
// them, so a screen that drops its events (the credits do) still gets the window redrawn.
int watch_window(void*, SDL_Event* event) {
    if (event->type != SDL_WINDOWEVENT) return 1;
    switch (event->window.event) {
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED: present.stale = true; break;
        default: break;
    }
    return 1;
}

// Under X11 SDL would present the window surface through an OpenGL texture when GL is there;
// with software GL (virtual machines, desktops without GPU drivers, Xvfb) that costs far more
// than the whole frame (docs/performance.md). The shared-memory path costs little everywhere.
// An SDL_FRAMEBUFFER_ACCELERATION in the environment still decides.
void choose_presentation() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::strcmp(driver, "x11") == 0) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
}

void stop_rendering() {
    if (present.texture) SDL_DestroyTexture(present.texture);
    if (present.renderer) SDL_DestroyRenderer(present.renderer);
    present.texture = nullptr;
    present.renderer = nullptr;
    present.stand_in.reset();
}

// What the frame is presented on: the window's own surface, or the stand-in, at the window's
// size in pixels. Once SDL could not give the window a surface, the renderer stays: SDL lets
// a window have one or the other.
SDL_Surface* window_target() {
    if (!present.renderer) {
        if (SDL_Surface* own = SDL_GetWindowSurface(present.window)) return own;
        const std::string why = SDL_GetError();
        present.renderer = SDL_CreateRenderer(present.window, -1, 0);
        if (!present.renderer) {
            SDL_SetError("%s; nor can a renderer present it: %s", why.c_str(), SDL_GetError());
            return nullptr;
        }
    }
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(present.renderer, &w, &h) != 0 || w <= 0 || h <= 0) return nullptr;
    if (!present.stand_in || present.stand_in->w != w || present.stand_in->h != h) {
        if (present.texture) SDL_DestroyTexture(present.texture);
        present.stand_in = new_surface(w, h, SDL_PIXELFORMAT_RGB888);
        present.texture =
            SDL_CreateTexture(present.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, w, h);
        if (!present.stand_in || !present.texture) {
            present.stand_in.reset();
            return nullptr;
        }
    }
    return present.stand_in.get();
}

// A 1:1 present is a plain copy into the window; anything else goes through the scaler.
bool direct(const SDL_Surface* target, const SDL_Rect& place) {
    const SDL_Surface* frame = present.frame.get();
    return place.w == frame->w && place.h == frame->h && target->format->format == frame->format->format;
}

bool rows_differ(SDL_Surface* a, SDL_Surface* b, const SDL_Rect& r) {
    const size_t bytes = static_cast<size_t>(r.w) * 4;
    for (int y = r.y; y < r.y + r.h; ++y) {
        const auto* pa = static_cast<const Uint8*>(a->pixels) + y * a->pitch + r.x * 4;
        const auto* pb = static_cast<const Uint8*>(b->pixels) + y * b->pitch + r.x * 4;
        if (std::memcmp(pa, pb, bytes) != 0) return true;
    }
    return false;
}

void copy_rows(SDL_Surface* from, SDL_Surface* to, const SDL_Rect& r) {
    const size_t bytes = static_cast<size_t>(r.w) * 4;
    for (int y = r.y; y < r.y + r.h; ++y) {
        std::memcpy(static_cast<Uint8*>(to->pixels) + y * to->pitch + r.x * 4,
                    static_cast<const Uint8*>(from->pixels) + y * from->pitch + r.x * 4, bytes);
    }
}

// Hands what changed on the window's surface (all of it without rectangles) to the screen.
void send_to_window(SDL_Surface* target, const SDL_Rect* rects, int count) {
#ifdef __EMSCRIPTEN__
    const SDL_Rect all{0, 0, target->w, target->h};
    send_to_canvas(target, rects ? rects : &all, rects ? count : 1);
#else
    if (present.renderer) {
        // The renderer converts the stand-in to the window's own format.
        const SDL_Rect all{0, 0, target->w, target->h};
        for (int i = 0; i < (rects ? count : 1); ++i) {
            const SDL_Rect& r = rects ? rects[i] : all;
            const auto* pixels = static_cast<const Uint8*>(target->pixels) + r.y * target->pitch + r.x * 4;
            SDL_UpdateTexture(present.texture, &r, pixels, target->pitch);
        }
        SDL_RenderCopy(present.renderer, present.texture, nullptr, nullptr);
        SDL_RenderPresent(present.renderer);
    } else if (rects) {
        SDL_UpdateWindowSurfaceRects(present.window, rects, count);
    } else {
        SDL_UpdateWindowSurface(present.window);
    }
#endif
}

// The whole picture: bars, then the frame at the window's scale.
void present_whole(SDL_Surface* target, const SDL_Rect& place) {
    SDL_Surface* frame = present.frame.get();
    SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
    if (direct(target, place)) {
        SDL_Rect at = place;
        SDL_BlitSurface(frame, nullptr, target, &at);
    } else if (present.scaled) {
        present.scaler.scale(frame, present.scaled.get(), SDL_Rect{0, 0, place.w, place.h});
        SDL_Rect at = place;
        SDL_BlitSurface(present.scaled.get(), nullptr, target, &at);
    }
    copy_rows(frame, present.shown.get(), SDL_Rect{0, 0, frame->w, frame->h});
    send_to_window(target, nullptr, 0);
    ++present.sent;
}

// Only the parts of the frame that differ from what the window shows.
void present_changes(SDL_Surface* target, const SDL_Rect& place) {
    SDL_Surface* frame = present.frame.get();
    const bool one_to_one = direct(target, place);
    present.rects.clear();
    present.changed->for_each([&](SDL_Rect in_frame) {
        // At 1:1 the window itself holds what was shown (the frame lands at 0,0).
        if (one_to_one) {
            if (!rows_differ(frame, target, in_frame)) return;
            copy_rows(frame, target, in_frame);
            present.rects.push_back(in_frame);
            return;
        }
        if (!rows_differ(frame, present.shown.get(), in_frame)) return;
        copy_rows(frame, present.shown.get(), in_frame);
        SDL_Rect out = SmoothScaler::reach(in_frame, frame->w, frame->h, place.w, place.h);
        present.scaler.scale(frame, present.scaled.get(), out);
        SDL_Rect at{place.x + out.x, place.y + out.y, out.w, out.h};
        SDL_BlitSurface(present.scaled.get(), &out, target, &at);
        present.rects.push_back(at);
    });
    if (present.rects.empty()) return;
    send_to_window(target, present.rects.data(), static_cast<int>(present.rects.size()));
    ++present.sent;
}

}  // namespace

SDL_Point opening_size(SDL_Point frame, SDL_Rect usable) {
    if (usable.w <= 0 || usable.h <= 0 || (usable.w >= frame.x && usable.h >= frame.y)) return frame;
    const SDL_Rect fit = frame_place(frame, usable.w, usable.h);
    return {std::max(fit.w, 1), std::max(fit.h, 1)};
}

SDL_Rect frame_place(SDL_Point frame, int window_w, int window_h) {
    const int width = frame.x, height = frame.y;
    if (window_w == width && window_h == height) return {0, 0, width, height};
    // Whichever side is tighter sets the scale; the other is rounded down so the frame fits.
    int w = window_w, h = window_h;
    if (static_cast<long>(window_w) * height > static_cast<long>(window_h) * width) {
        w = static_cast<int>(static_cast<long>(window_h) * width / height);
    } else {
        h = static_cast<int>(static_cast<long>(window_w) * height / width);
    }
    return {(window_w - w) / 2, (window_h - h) / 2, w, h};
}

bool video_driver_shows(const char* driver, const char* asked) {
    if (!driver) return false;
    bool shows_nothing = false;
    for (const char* none : {"offscreen", "dummy", "evdev"}) shows_nothing = shows_nothing || SDL_strcasecmp(driver, none) == 0;
    if (!shows_nothing) return true;
    // SDL_VIDEODRIVER is a name or a list of names separated by commas.
    const size_t length = std::strlen(driver);
    for (const char* name = asked; name && *name;) {
        const char* end = std::strchr(name, ',');
        const size_t n = end ? static_cast<size_t>(end - name) : std::strlen(name);
        if (n == length && SDL_strncasecmp(name, driver, n) == 0) return true;
        name = end ? end + 1 : nullptr;
    }
    return false;
}

bool open_game_window(SDL_Point frame, const char* caption) {
#ifdef _WIN32
    // Sharp on a scaled display: unaware, the window would be stretched as a picture (blurred at
    // 150 %). The frame keeps its pixels and the window is sized and scaled by the rules here.
    SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
#endif
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        start_failure("%s: cannot start SDL video: %s", caption, SDL_GetError());
        return false;
    }
    // With no display SDL falls back to a driver that shows nothing, and the game would run
    // unseen: only SDL_VIDEODRIVER may ask for one.
    if (!video_driver_shows(SDL_GetCurrentVideoDriver(), SDL_GetHint(SDL_HINT_VIDEODRIVER))) {
        start_failure("%s: cannot start SDL video: no display (neither X11 nor Wayland answered)", caption);
        return false;
    }
    // Nothing in the game takes text: left on, text input can bring up an input method's window
    // or an on-screen keyboard.
    SDL_StopTextInput();
    watch_termination_signals();
    if (TTF_Init() != 0) {
        start_failure("%s: cannot start SDL_ttf: %s", caption, TTF_GetError());
        return false;
    }
    choose_presentation();
#ifdef __EMSCRIPTEN__
    // In a page the canvas keeps the frame's pixels and the page scales it to fit; a resizable
    // window would make SDL resize the canvas to its size on the page.
    const SDL_Point size = frame;
    const Uint32 flags = 0;
#else
    SDL_Rect usable{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = SDL_Rect{0, 0, 0, 0};
    const SDL_Point size = opening_size(frame, usable);
    const Uint32 flags = SDL_WINDOW_RESIZABLE;
#endif
    SDL_Window* window = SDL_CreateWindow(caption, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, size.x,
                                          size.y, flags);
    if (!window) {
        start_failure("%s: cannot open the %dx%d window: %s", caption, size.x, size.y, SDL_GetError());
        return false;
    }
    set_game_window(window, frame);
    if (!present.frame) {
        start_failure("%s: cannot make the %dx%d frame: %s", caption, frame.x, frame.y, SDL_GetError());
        return false;
    }
    return true;
}

SDL_Window* game_window() { return present.window; }

SDL_Surface* game_frame() { return present.frame.get(); }

void set_game_window(SDL_Window* w, SDL_Point frame) {
    if (w == present.window && present.frame && frame.x == present.size.x && frame.y == present.size.y) return;
    present.size = frame;
    present.changed.reset();
    present.frame.reset();
    present.shown.reset();
    present.scaled.reset();
    if (w != present.window) stop_rendering();
    present.window = w;
    present.last_target = nullptr;
    present.stale = true;
    if (!w) return;
    SDL_Surface* target = window_target();
    if (!target) return;
    // The window's own format, so that a 1:1 present is a plain copy; always 32-bit for the scaler.
    const Uint32 format = target->format->BytesPerPixel == 4 ? target->format->format : static_cast<Uint32>(SDL_PIXELFORMAT_RGB888);
    present.frame = new_surface(frame.x, frame.y, format);
    present.shown = new_surface(frame.x, frame.y, format);
    if (!present.frame || !present.shown) {
        present.frame.reset();
        return;
    }
    SDL_SetSurfaceBlendMode(present.frame.get(), SDL_BLENDMODE_NONE);
    SDL_FillRect(present.frame.get(), nullptr, SDL_MapRGB(present.frame->format, 0, 0, 0));
    present.changed = std::make_unique<DamageGrid>(present.frame.get());
    present.rects.reserve(static_cast<size_t>((frame.x / DamageGrid::cell + 1) * (frame.y / DamageGrid::cell + 1)));
    SDL_DelEventWatch(watch_window, nullptr);
    SDL_AddEventWatch(watch_window, nullptr);
}

void show_frame(SDL_Surface* surface) {
    if (!present.window || !surface || surface != present.frame.get()) return;
    SDL_Surface* target = window_target();  // a new one after any size change
    if (!target) return;
    const SDL_Rect place = frame_place(present.size, target->w, target->h);
    if (target != present.last_target || target->w != present.last_w || target->h != present.last_h) {
        present.stale = true;
        present.last_target = target;
        present.last_w = target->w;
        present.last_h = target->h;
        present.scaled.reset();
        if (!direct(target, place)) {
            present.scaled = new_surface(place.w, place.h, present.frame->format->format);
            if (present.scaled) SDL_SetSurfaceBlendMode(present.scaled.get(), SDL_BLENDMODE_NONE);
        }
    }
    if (present.stale) {
        present.stale = false;
        present_whole(target, place);
    } else if (!present.changed->empty() && (present.scaled || direct(target, place))) {
        present_changes(target, place);
    }
    present.changed->clear();
}

long frames_sent() { return present.sent; }

// Back from fullscreen the window takes the size it had before: without a window manager that
// keeps it, SDL would leave it at the desktop's size.
void toggle_fullscreen() {
    if (!present.window) return;
    const Uint32 desktop = SDL_WINDOW_FULLSCREEN_DESKTOP;
    if ((SDL_GetWindowFlags(present.window) & desktop) == desktop) {
        SDL_SetWindowFullscreen(present.window, 0);
        if (present.windowed.x > 0 && present.windowed.y > 0) {
            SDL_SetWindowSize(present.window, present.windowed.x, present.windowed.y);
        }
    } else {
        SDL_GetWindowSize(present.window, &present.windowed.x, &present.windowed.y);
        SDL_SetWindowFullscreen(present.window, desktop);
    }
    present.stale = true;
}

namespace {

// A window position as a frame position; false over the bars.
bool to_frame(Sint32& x, Sint32& y) {
    if (!present.window) return true;
    int w = 0, h = 0;
    SDL_GetWindowSize(present.window, &w, &h);
    const SDL_Rect place = frame_place(present.size, w, h);
    if (place.w <= 0 || place.h <= 0) return false;
    const bool inside = x >= place.x && y >= place.y && x < place.x + place.w && y < place.y + place.h;
    x = static_cast<Sint32>(static_cast<long>(x - place.x) * present.size.x / place.w);
    y = static_cast<Sint32>(static_cast<long>(y - place.y) * present.size.y / place.h);
    return inside;
}

}  // namespace

bool translate_event(SDL_Event& event) {
    switch (event.type) {
        case SDL_KEYDOWN:
            if (event.key.keysym.sym != SDLK_F11) return true;
#ifndef __EMSCRIPTEN__  // in a page F11 is the browser's own full screen, and the page scales the game
            if (event.key.repeat == 0) toggle_fullscreen();
#endif
            return false;
        case SDL_KEYUP: return event.key.keysym.sym != SDLK_F11;
        default: return true;
    }
}

bool place_pointer_event(SDL_Event& event) {
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: return to_frame(event.button.x, event.button.y);
        case SDL_MOUSEMOTION: to_frame(event.motion.x, event.motion.y); return true;
        default: return true;
    }
}

void close_game_window() {
    SDL_DelEventWatch(watch_window, nullptr);
    present.changed.reset();
    present.frame.reset();
    present.shown.reset();
    present.scaled.reset();
    stop_rendering();
    if (present.window) SDL_DestroyWindow(present.window);
    present.window = nullptr;
    TTF_Quit();
    SDL_Quit();
}
