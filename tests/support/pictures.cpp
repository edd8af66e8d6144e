/*
 * Compares two surfaces by colour and copies out a surface's raw bytes. picture_difference turns
 * away unequal sizes, then walks the rows from the top; row_difference tries a quick byte compare
 * and decodes colours only when that does not settle the row. Both public functions keep a surface
 * locked while its pixels are read.
 */
#include "pictures.h"

#include <cstring>

namespace {

std::string size_of(const SDL_Surface* s) { return std::to_string(s->w) + "x" + std::to_string(s->h); }

Uint32 raw_at(const SDL_Surface* s, int x, int y) {
    const auto* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
    // Starts at zero because a pixel of fewer than 4 bytes fills only the low ones.
    Uint32 value = 0;
    std::memcpy(&value, p, s->format->BytesPerPixel);  // little-endian machines, as the game's
    return value;
}

// Decodes through each surface's own format, so unlike layouts can match; a format without alpha
// reads as 255.
bool same_colour_at(const SDL_Surface* a, const SDL_Surface* b, int x, int y) {
    SDL_Color ca{}, cb{};
    SDL_GetRGBA(raw_at(a, x, y), a->format, &ca.r, &ca.g, &ca.b, &ca.a);
    SDL_GetRGBA(raw_at(b, x, y), b->format, &cb.r, &cb.g, &cb.b, &cb.a);
    return ca.r == cb.r && ca.g == cb.g && ca.b == cb.b && ca.a == cb.a;
}

// The first differing pixel of a row, or -1.
int row_difference(const SDL_Surface* a, const SDL_Surface* b, int y) {
    // Stops short of the padding up to pitch, which must not count as a difference.
    const size_t bytes = static_cast<size_t>(a->w) * a->format->BytesPerPixel;
    const bool same_format = a->format->format == b->format->format;
    if (same_format && std::memcmp(static_cast<const Uint8*>(a->pixels) + y * a->pitch,
                                   static_cast<const Uint8*>(b->pixels) + y * b->pitch, bytes) == 0) {
        return -1;  // the same bytes: the same colours
    }
    for (int x = 0; x < a->w; ++x) {
        if (!same_colour_at(a, b, x, y)) return x;
    }
    return -1;
}

}  // namespace

std::vector<Uint8> pixels_of(SDL_Surface* s) {
    std::vector<Uint8> out(static_cast<size_t>(s->pitch) * static_cast<size_t>(s->h));
    SDL_LockSurface(s);
    std::memcpy(out.data(), s->pixels, out.size());
    SDL_UnlockSurface(s);
    return out;
}

std::string picture_difference(SDL_Surface* a, SDL_Surface* b) {
    if (a->w != b->w || a->h != b->h) return "sizes " + size_of(a) + " and " + size_of(b);
    SDL_LockSurface(a);
    SDL_LockSurface(b);
    std::string where;
    // Ends at the first row that fills where: x 3 in row 1 gives "3,1 of 20x10".
    for (int y = 0; y < a->h && where.empty(); ++y) {
        const int x = row_difference(a, b, y);
        if (x >= 0) where = std::to_string(x) + "," + std::to_string(y) + " of " + size_of(a);
    }
    SDL_UnlockSurface(b);
    SDL_UnlockSurface(a);
    return where;
}
