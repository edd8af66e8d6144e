// The canvas's own byte order is R, G, B, A; the window's surface is SDL's 32-bit format without
// alpha. A copy of the whole window in the canvas's order stays in wasm memory, so that one view
// of it serves every rectangle: putImageData with a dirty rectangle sends just that part.
#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/canvas.h"

// The view is made again when the memory grew (which replaces its buffer) or the copy moved.
EM_JS(void, put_on_canvas, (const void* pixels, int width, int height, int x, int y, int w, int h), {
    let image = Module.canvasImage;
    if (!image || Module.canvasImageAt !== pixels || image.data.buffer !== HEAPU8.buffer ||
        image.width !== width || image.height !== height) {
        image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4), width, height);
        Module.canvasImage = image;
        Module.canvasImageAt = pixels;
        Module.canvasContext = Module.canvas.getContext('2d');
    }
    Module.canvasContext.putImageData(image, 0, 0, x, y, w, h);
});

namespace {

std::vector<uint32_t> canvas_copy;  // the window in the canvas's byte order, opaque

// One rectangle of the window into the copy: each channel to its byte, alpha full.
void convert(SDL_Surface* shown, const SDL_Rect& r) {
    const SDL_PixelFormat* f = shown->format;
    for (int y = r.y; y < r.y + r.h; ++y) {
        const auto* from = reinterpret_cast<const uint32_t*>(static_cast<const Uint8*>(shown->pixels) + y * shown->pitch) + r.x;
        uint32_t* to = canvas_copy.data() + static_cast<size_t>(y) * static_cast<size_t>(shown->w) + static_cast<size_t>(r.x);
        for (int x = 0; x < r.w; ++x) {
            const uint32_t p = from[x];
            to[x] = ((p & f->Rmask) >> f->Rshift) | (((p & f->Gmask) >> f->Gshift) << 8) |
                    (((p & f->Bmask) >> f->Bshift) << 16) | 0xff000000u;
        }
    }
}

}  // namespace

void send_to_canvas(SDL_Surface* shown, const SDL_Rect* rects, int count) {
    if (!shown || shown->format->BytesPerPixel != 4) return;
    const size_t size = static_cast<size_t>(shown->w) * static_cast<size_t>(shown->h);
    if (canvas_copy.size() != size) canvas_copy.assign(size, 0xff000000u);
    const SDL_Rect whole{0, 0, shown->w, shown->h};
    for (int i = 0; i < count; ++i) {
        SDL_Rect r;
        if (!SDL_IntersectRect(&rects[i], &whole, &r)) continue;
        convert(shown, r);
        put_on_canvas(canvas_copy.data(), shown->w, shown->h, r.x, r.y, r.w, r.h);
    }
}
#endif
