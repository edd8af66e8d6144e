/*
 * Scales a surface bilinearly from tables that are rebuilt only when a size changes. make_taps
 * gives each destination column or row its first source pixel and the weight of the next one.
 * scale() clips the requested part, blends two pixels across in an upper and a lower source row,
 * then blends those two results vertically. reach() turns a changed source rectangle into the
 * destination rectangle to redraw.
 */
#include "platform/scale.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// Pixel centres line up: destination pixel d samples the source at (d + 0.5) * from / to - 0.5.
void SmoothScaler::make_taps(int from_size, int to_size, std::vector<Tap>& taps) {
    taps.resize(static_cast<size_t>(to_size));
    const double step = static_cast<double>(from_size) / to_size;
    for (int d = 0; d < to_size; ++d) {
        const double s = std::clamp((d + 0.5) * step - 0.5, 0.0, static_cast<double>(from_size - 1));
        // Stops one short of the last pixel so that at + 1 exists. Scaling 2 to 4, d = 1 gives s =
        // 0.25, at 0, weight 64; d = 3 is clamped to s = 1, at 0, weight 256.
        const int at = std::min(static_cast<int>(s), std::max(from_size - 2, 0));
        const int weight = static_cast<int>(std::lround((s - at) * 256));
        taps[static_cast<size_t>(d)] = {at, from_size > 1 ? weight : 0};
    }
}

namespace {

// Two channels at a time: red and blue in one word, alpha and green in the other.
inline uint32_t mix(uint32_t a, uint32_t b, uint32_t w) {
    // The weights sum to 256, so a channel reaches at most 255 * 256 and cannot carry into its
    // neighbour in the word.
    const uint32_t rb = ((a & 0x00FF00FFu) * (256 - w) + (b & 0x00FF00FFu) * w) >> 8;
    const uint32_t ag = (((a >> 8) & 0x00FF00FFu) * (256 - w) + ((b >> 8) & 0x00FF00FFu) * w) >> 8;
    return (rb & 0x00FF00FFu) | ((ag & 0x00FF00FFu) << 8);
}

}  // namespace

void SmoothScaler::scale(SDL_Surface* from, SDL_Surface* to, SDL_Rect part) {
    if (from->w != from_w_ || to->w != to_w_) make_taps(from->w, to->w, cols_);
    if (from->h != from_h_ || to->h != to_h_) make_taps(from->h, to->h, rows_);
    from_w_ = from->w, from_h_ = from->h, to_w_ = to->w, to_h_ = to->h;
    const int left = std::max(part.x, 0), top = std::max(part.y, 0);
    const int right = std::min(part.x + part.w, to->w), bottom = std::min(part.y + part.h, to->h);
    // Pitch counts bytes, while the row pointers step in 4-byte pixels.
    const int pitch = from->pitch / 4;
    const bool wide = from->w > 1, tall = from->h > 1;
    SDL_LockSurface(from);
    SDL_LockSurface(to);
    for (int y = top; y < bottom; ++y) {
        const Tap row = rows_[static_cast<size_t>(y)];
        const auto* upper = static_cast<const uint32_t*>(from->pixels) + row.at * pitch;
        const auto* lower = tall ? upper + pitch : upper;
        auto* out = static_cast<uint32_t*>(to->pixels) + y * (to->pitch / 4);
        for (int x = left; x < right; ++x) {
            const Tap col = cols_[static_cast<size_t>(x)];
            const int next = wide ? col.at + 1 : col.at;
            const uint32_t w = static_cast<uint32_t>(col.weight);
            out[x] = mix(mix(upper[col.at], upper[next], w), mix(lower[col.at], lower[next], w),
                         static_cast<uint32_t>(row.weight));
        }
    }
    SDL_UnlockSurface(to);
    SDL_UnlockSurface(from);
}

SDL_Rect SmoothScaler::reach(SDL_Rect p, int from_w, int from_h, int to_w, int to_h) {
    // A source pixel also enters its neighbours' blends, hence a margin of one pixel before
    // scaling and one after. From 100 to 200, source 10 to 20 gives 17 to 43.
    auto low = [](int s, int from, int to) { return std::max(static_cast<int>(std::floor((s - 1.0) * to / from)) - 1, 0); };
    auto high = [](int s, int from, int to) {
        return std::min(static_cast<int>(std::ceil((s + 1.0) * to / from)) + 1, to);
    };
    const int left = low(p.x, from_w, to_w), top = low(p.y, from_h, to_h);
    const int right = high(p.x + p.w, from_w, to_w), bottom = high(p.y + p.h, from_h, to_h);
    return {left, top, std::max(right - left, 0), std::max(bottom - top, 0)};
}
