// Smooth scaling of the frame to a window of another size.
#pragma once
#include <SDL.h>

#include <vector>

// Bilinear scaling of a 32-bit surface onto another of the same format. Each pixel of the
// destination depends only on the source, so scaling a part of the destination gives exactly
// the pixels a whole scaling gives there.
class SmoothScaler {
public:
    void scale(SDL_Surface* from, SDL_Surface* to, SDL_Rect to_part);
    // The part of the destination that a change of the source part can reach (generously).
    static SDL_Rect reach(SDL_Rect from_part, int from_w, int from_h, int to_w, int to_h);

private:
    struct Tap {
        int at;      // first source pixel
        int weight;  // of the second one, 0 to 256
    };
    static void make_taps(int from_size, int to_size, std::vector<Tap>& taps);

    int from_w_ = 0, from_h_ = 0, to_w_ = 0, to_h_ = 0;
    std::vector<Tap> cols_, rows_;
};
