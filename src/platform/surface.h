// Owning SDL surfaces.
#pragma once
#include <SDL.h>

#include <memory>

// Holds no state; SurfacePtr calls it on reset or destruction, never for a null pointer.
struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;
