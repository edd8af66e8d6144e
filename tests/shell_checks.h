// Checks shared by the tests of the menu, the credits and the gameplay loop: where the ink of a
// white text lands (found on the window surface and predicted from the font itself), and a guard
// against a test that ends the process by mistake.
#pragma once
#include <SDL.h>
#include <SDL_ttf.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "gfx/draw.h"
#include "gfx/text.h"
#include "test_support.h"

// A bounding box of pixels, bounds inclusive; empty while right < left.
struct InkBox {
    int left = 0;
    int top = 0;
    int right = -1;
    int bottom = -1;

    bool empty() const { return right < left; }
    void add(int x, int y) {
        if (empty()) {
            left = right = x;
            top = bottom = y;
            return;
        }
        if (x < left) left = x;
        if (x > right) right = x;
        if (y < top) top = y;
        if (y > bottom) bottom = y;
    }
    InkBox moved(int dx, int dy) const {
        return empty() ? *this : InkBox{left + dx, top + dy, right + dx, bottom + dy};
    }
    bool operator==(const InkBox& o) const {
        return (empty() && o.empty()) ||
               (left == o.left && top == o.top && right == o.right && bottom == o.bottom);
    }
};

inline std::ostream& operator<<(std::ostream& os, const InkBox& b) {
    if (b.empty()) return os << "(no ink)";
    return os << "x " << b.left << ".." << b.right << ", y " << b.top << ".." << b.bottom;
}

inline bool same_color(SDL_Color a, SDL_Color b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

inline std::ostream& operator<<(std::ostream& os, SDL_Color c) {
    return os << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ")";
}

// The light core of white text over the game's dark background; anti-aliased edges below half
// strength are left out, the same way on the screen and in the prediction.
inline bool is_ink(SDL_Color c) { return c.r >= 130 && c.g >= 130 && c.b >= 130; }

inline SDL_Rect clipped(SDL_Surface* s, SDL_Rect area) {
    SDL_Rect whole{0, 0, s->w, s->h};
    SDL_Rect out{};
    if (!SDL_IntersectRect(&area, &whole, &out)) return SDL_Rect{0, 0, 0, 0};
    return out;
}

inline InkBox ink_box(SDL_Surface* s, SDL_Rect area) {
    const SDL_Rect a = clipped(s, area);
    InkBox box;
    for (int y = a.y; y < a.y + a.h; ++y) {
        for (int x = a.x; x < a.x + a.w; ++x) {
            if (is_ink(read_pixel(s, x, y))) box.add(x, y);
        }
    }
    return box;
}

inline int count_ink(SDL_Surface* s, SDL_Rect area) {
    const SDL_Rect a = clipped(s, area);
    int n = 0;
    for (int y = a.y; y < a.y + a.h; ++y) {
        for (int x = a.x; x < a.x + a.w; ++x) n += is_ink(read_pixel(s, x, y)) ? 1 : 0;
    }
    return n;
}

// A text as the font renders it, in white, put over black in the window's pixel format: its size
// and where its ink lies relative to its top-left corner.
struct RenderedText {
    int w = 0;
    int h = 0;
    InkBox ink;
    int ink_pixels = 0;
};

inline RenderedText render_white(const std::string& text, Uint32 format) {
    RenderedText out;
    SDL_Surface* rendered = TTF_RenderUTF8_Blended(game_font(), text.c_str(), SDL_Color{240, 240, 240, 255});
    if (!rendered) return out;
    out.w = rendered->w;
    out.h = rendered->h;
    SDL_Surface* canvas = SDL_CreateRGBSurfaceWithFormat(0, out.w, out.h, 32, format);
    SDL_FillRect(canvas, nullptr, SDL_MapRGB(canvas->format, 20, 20, 20));
    SDL_BlitSurface(rendered, nullptr, canvas, nullptr);
    out.ink = ink_box(canvas, SDL_Rect{0, 0, out.w, out.h});
    out.ink_pixels = count_ink(canvas, SDL_Rect{0, 0, out.w, out.h});
    SDL_FreeSurface(canvas);
    SDL_FreeSurface(rendered);
    return out;
}

// Height of a text by the font's own measure.
inline int text_height(const std::string& text) {
    int w = 0, h = 0;
    TTF_SizeUTF8(game_font(), text.c_str(), &w, &h);
    return h;
}

// A wrongly reached quit_game ends the test program with status 0, which a test runner takes for a
// pass. Arm this around code that must not end the process: an exit while armed becomes status 3.
class ExitGuard {
public:
    ExitGuard() {
        static const bool registered = [] { return std::atexit(on_exit) == 0; }();
        (void)registered;
        armed() = true;
    }
    ~ExitGuard() { armed() = false; }
    ExitGuard(const ExitGuard&) = delete;
    ExitGuard& operator=(const ExitGuard&) = delete;

private:
    static bool& armed() {
        static bool value = false;
        return value;
    }
    static void on_exit() {
        if (!armed()) return;
        std::fputs("the process was ended in the middle of a test (quit_game reached?)\n", stderr);
        _exit(3);
    }
};

// A working folder "game" inside a temporary folder, made the working directory for the scope, so
// that a save ("../data/saved_data.pckl") lands in the temporary folder and nowhere else. With
// assets, "game/assets" links to the repository's, so that play can start there.
class SandboxFolder {
public:
    explicit SandboxFolder(bool with_assets = false) : work_(root_.path() + "/game") {
        std::filesystem::create_directories(work_);
        if (with_assets) std::filesystem::create_directory_symlink(source_dir() + "/assets", work_ + "/assets");
        cd_ = std::make_unique<WorkingDir>(work_);
    }
    const std::string& root() const { return root_.path(); }
    std::string save_file() const { return root_.path() + "/data/saved_data.pckl"; }

private:
    TempDir root_;
    std::string work_;
    std::unique_ptr<WorkingDir> cd_;
};
