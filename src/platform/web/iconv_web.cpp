// The page converts no character sets: SDL_ttf reads UTF-8 itself, and SDL's browser backend
// writes its text events as UTF-8. SDL, built on the C library, still links the C library's
// iconv, and with it some 130 kB of East Asian code tables, a seventh of the download. These
// take its place: every conversion is refused, as for a character set the library lacks.
#ifdef __EMSCRIPTEN__
#include <iconv.h>

#include <cerrno>

extern "C" {

iconv_t iconv_open(const char*, const char*) {
    errno = EINVAL;
    return reinterpret_cast<iconv_t>(-1);
}

size_t iconv(iconv_t, char**, size_t*, char**, size_t*) {
    errno = EBADF;
    return static_cast<size_t>(-1);
}

int iconv_close(iconv_t) { return 0; }
}
#endif
