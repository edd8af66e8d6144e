// The browser build's font lookup: a page has no fontconfig and no system fonts, so the build
// ships Liberation Sans (metric-compatible with Arial) in its data file at a fixed path.
#ifdef __EMSCRIPTEN__
#include "platform/font.h"

FontFile find_font(const std::string&) {
    FontFile shipped;
    shipped.path = "/fonts/LiberationSans-Regular.ttf";
    shipped.family = "Liberation Sans";
    return shipped;
}
#endif
