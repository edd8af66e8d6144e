/*
 * Fills, blits, blends and draws lines on SDL surfaces, and makes new ones for solid colours and
 * text. Colours arrive as SDL_Color and map_color packs them for the target's format. The two
 * blends share per_pixel, which unpacks each pixel through get_raw and writes it back through
 * put_raw. Drawing calls report the area they touch to note_drawn, while copy_part stays silent.
 * New surfaces are counted in surface_count and handed to the caller as a SurfacePtr.
 */
#include "gfx/draw.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cstdlib>

#include "platform/damage.h"
#include "gfx/text.h"

Uint32 map_color(const SDL_Surface* surface, SDL_Color color) {
    return SDL_MapRGB(surface->format, color.r, color.g, color.b);
}

namespace {

// Pixel access for the 32-bit surfaces the game converts everything to, and any other depth.
Uint32 get_raw(SDL_Surface* s, int x, int y) {
    const int bpp = s->format->BytesPerPixel;
    // The pitch is the length of a row in bytes, padding included, so it cannot be replaced by
    // width times pixel size.
    const Uint8* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * bpp;
    switch (bpp) {
        case 1: return *p;
        case 2: return *reinterpret_cast<const Uint16*>(p);
        // Three-byte pixels have no matching integer type and are put together by byte order: 11
        // 22 33 in hex reads as 332211 on a little-endian machine.
        case 3: return SDL_BYTEORDER == SDL_BIG_ENDIAN ? (p[0] << 16 | p[1] << 8 | p[2]) : (p[0] | p[1] << 8 | p[2] << 16);
        default: return *reinterpret_cast<const Uint32*>(p);
    }
}

void put_raw(SDL_Surface* s, int x, int y, Uint32 v) {
    const int bpp = s->format->BytesPerPixel;
    Uint8* p = static_cast<Uint8*>(s->pixels) + y * s->pitch + x * bpp;
    switch (bpp) {
        case 1: *p = static_cast<Uint8>(v); break;
        case 2: *reinterpret_cast<Uint16*>(p) = static_cast<Uint16>(v); break;
        case 3:
            if (SDL_BYTEORDER == SDL_BIG_ENDIAN) {
                p[0] = (v >> 16) & 0xff; p[1] = (v >> 8) & 0xff; p[2] = v & 0xff;
            } else {
                p[0] = v & 0xff; p[1] = (v >> 8) & 0xff; p[2] = (v >> 16) & 0xff;
            }
            break;
        default: *reinterpret_cast<Uint32*>(p) = v;
    }
}

// Calls op with references to red, green and blue, so op changes them in place; alpha is written
// back as it was read. The surface stays locked throughout, so op must not blit to or from it.
template <class Op>
void per_pixel(SDL_Surface* s, Op op) {
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y) {
        for (int x = 0; x < s->w; ++x) {
            Uint8 r, g, b, a;
            SDL_GetRGBA(get_raw(s, x, y), s->format, &r, &g, &b, &a);
            op(r, g, b);
            put_raw(s, x, y, SDL_MapRGBA(s->format, r, g, b, a));
        }
    }
    SDL_UnlockSurface(s);
}

}  // namespace

SDL_Color read_pixel(SDL_Surface* surface, int x, int y) {
    SDL_Color c{0, 0, 0, 255};
    // Outside the surface the answer is opaque black, and no pixel memory is touched.
    if (x < 0 || y < 0 || x >= surface->w || y >= surface->h) return c;
    SDL_LockSurface(surface);
    SDL_GetRGBA(get_raw(surface, x, y), surface->format, &c.r, &c.g, &c.b, &c.a);
    SDL_UnlockSurface(surface);
    return c;
}

void fill_surface(SDL_Surface* surface, SDL_Color color) {
    SDL_FillRect(surface, nullptr, map_color(surface, color));
    note_drawn(surface, SDL_Rect{0, 0, surface->w, surface->h});
}

void fill_rect(SDL_Surface* surface, SDL_Rect rect, SDL_Color color) {
    SDL_FillRect(surface, &rect, map_color(surface, color));
    note_drawn(surface, rect);
}

void blit_at(SDL_Surface* surface, SDL_Surface* image, int x, int y) {
    SDL_Rect to{x, y, image->w, image->h};
    // Noted before the blit, because SDL_BlitSurface overwrites the destination rectangle with the
    // clipped one.
    note_drawn(surface, to);
    SDL_BlitSurface(image, nullptr, surface, &to);
}

void copy_part(SDL_Surface* from, SDL_Surface* to, SDL_Rect part) {
    SDL_Rect at = part;
    SDL_BlitSurface(from, &part, to, &at);
}

namespace {
uint64_t surface_count = 0;
}

uint64_t surfaces_made() { return surface_count; }

SurfacePtr make_surface(int w, int h, Uint32 format) {
    ++surface_count;
    return SurfacePtr(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format));
}

SurfacePtr render_text(const std::string& text, SDL_Color color) {
    // An empty text renders to nothing in SDL_ttf; a 0-wide surface keeps the layout rules uniform.
    if (text.empty()) return make_surface(0, line_height(), SDL_PIXELFORMAT_ARGB8888);
    ++surface_count;
    return SurfacePtr(TTF_RenderUTF8_Blended(game_font(), text.c_str(), color));
}

SurfacePtr make_solid(int w, int h, SDL_Color color, Uint32 format) {
    SurfacePtr s = make_surface(w, h, format);
    // When no surface could be made, the null goes back to the caller unfilled.
    if (s) fill_surface(s.get(), color);
    return s;
}

void min_blend(SDL_Surface* surface, SDL_Color c) {
    note_drawn(surface, SDL_Rect{0, 0, surface->w, surface->h});
    // Channels can only get darker: (200, 120, 40) with (255, 0, 100) gives (200, 0, 40).
    per_pixel(surface, [&](Uint8& r, Uint8& g, Uint8& b) {
        r = std::min(r, c.r);
        g = std::min(g, c.g);
        b = std::min(b, c.b);
    });
}

void subtract_blend(SDL_Surface* surface, SDL_Color c) {
    note_drawn(surface, SDL_Rect{0, 0, surface->w, surface->h});
    // Stops at 0 instead of wrapping: 30 less 50 gives 0, where a bare cast to Uint8 would give
    // 236.
    auto sub = [](Uint8 v, Uint8 by) { return static_cast<Uint8>(v > by ? v - by : 0); };
    per_pixel(surface, [&](Uint8& r, Uint8& g, Uint8& b) {
        r = sub(r, c.r);
        g = sub(g, c.g);
        b = sub(b, c.b);
    });
}

void draw_line(SDL_Surface* surface, int x0, int y0, int x1, int y1, SDL_Color color, int width) {
    const Uint32 value = map_color(surface, color);
    // dy is kept as a negative distance, so one error term can serve both axes in the loop below.
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    const bool x_major = dx >= -dy;
    const int thickness = std::max(width, 1);
    // Every tower's shot is a line, so the 32-bit surfaces of the game get a direct store.
    const bool four_bytes = surface->format->BytesPerPixel == 4;
    auto plot = [&](int x, int y) {
        for (int k = 0; k < thickness; ++k) {
            // Extra thickness goes across the main direction: a mostly horizontal line of width 2
            // covers rows y and y + 1. Each pixel is clipped by itself, so a line may start or end
            // off the surface.
            const int px = x_major ? x : x + k;
            const int py = x_major ? y + k : y;
            if (px < 0 || py < 0 || px >= surface->w || py >= surface->h) continue;
            if (four_bytes) {
                static_cast<Uint32*>(surface->pixels)[py * (surface->pitch / 4) + px] = value;
            } else {
                put_raw(surface, px, py, value);
            }
        }
    };
    // What the line touched goes to the damage grids in pieces of a cell's length, so that a
    // long diagonal marks the cells it crosses, not its whole bounding box.
    SDL_Rect piece{x0, y0, 0, 0};
    int piece_steps = 0;
    auto note_piece = [&](int x, int y) {
        const int left = std::min(piece.x, x), top = std::min(piece.y, y);
        const int right = std::max(piece.x, x), bottom = std::max(piece.y, y);
        // Adding the thickness covers the extra width and also the end pixel, which the plain
        // difference leaves out.
        note_drawn(surface, SDL_Rect{left, top, right - left + thickness, bottom - top + thickness});
        piece = SDL_Rect{x, y, 0, 0};
        piece_steps = 0;
    };
    SDL_LockSurface(surface);
    // Integer Bresenham stepping. From (0,0) to (3,1), dx is 3, dy is -1 and err starts at 2; the
    // pixels are (0,0), (1,0), (2,1) and (3,1).
    int err = dx + dy;
    for (;;) {
        plot(x0, y0);
        // Tested after plotting, so a line whose ends coincide still draws its point, and the
        // last, shorter piece is always noted.
        if (x0 == x1 && y0 == y1) {
            note_piece(x0, y0);
            break;
        }
        if (++piece_steps == DamageGrid::cell) note_piece(x0, y0);
        const int e2 = 2 * err;
        if (e2 >= dy) { err += dy; x0 += sx; }
        if (e2 <= dx) { err += dx; y0 += sy; }
    }
    SDL_UnlockSurface(surface);
}
