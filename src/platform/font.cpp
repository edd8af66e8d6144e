/*
 * Prefers a font file that really exists under the executable's folder, and asks the system lookup
 * only when that search leaves the path empty.
 */
#include "platform/font.h"

#include <SDL.h>

#include "platform/files.h"

FontFile shipped_font(const std::string& executable_dir) {
    FontFile shipped;
    if (executable_dir.empty()) return shipped;
    const std::string path = executable_dir + shipped_font_path;
    if (!is_file(path)) return shipped;
    shipped.path = path;
    shipped.family = "Liberation Sans";
    return shipped;
}

FontFile find_font(const std::string& family) {
    // A page's base path is "/", where its data file puts the font.
    char* base = SDL_GetBasePath();
    // SDL can return null here, which std::string must not be given.
    FontFile found = shipped_font(base ? base : "");
    SDL_free(base);
    return found.path.empty() ? find_system_font(family) : found;
}
