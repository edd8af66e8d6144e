// The game's one font, opened once for the whole run.
#include "gfx/text.h"

#include <SDL_ttf.h>

#include <cstdio>
#include <strings.h>

#include "platform/font.h"
#include "platform/start_failure.h"

namespace {

bool metric_compatible(const std::string& family) {
    for (const char* ok : {"Arial", "Liberation Sans", "Arimo"}) {
        if (strcasecmp(family.c_str(), ok) == 0) return true;
    }
    return false;
}

const FontFile& font_file() {
    static const FontFile* file = new FontFile(find_font(fontname));  // kept for the whole run
    return *file;
}

TTF_Font* open_font() {
    const FontFile& file = font_file();
    if (file.path.empty()) {
        start_failure("vorrel 28: no font found for \"%s\"; %s", fontname, missing_font_advice());
        return nullptr;
    }
    if (!metric_compatible(file.family)) {
        std::fprintf(stderr, "vorrel 28: \"%s\" is not installed; using %s instead (fonts-liberation2 "
                     "gives the intended layout)\n", fontname, file.family.c_str());
    }
    TTF_Font* font = TTF_OpenFontIndex(file.path.c_str(), fontsize, file.index);
    if (!font) {
        start_failure("vorrel 28: cannot open font %s: %s", file.path.c_str(), TTF_GetError());
        return nullptr;
    }
    return font;
}

TTF_Font* the_font = nullptr;
bool tried = false;
// Other sizes of the same file, opened when first asked for and kept open like the font itself
// (a plain array: nothing frees them behind the program's back at exit).
TTF_Font* smaller[fontsize] = {};
bool smaller_tried[fontsize] = {};

}  // namespace

bool open_game_font() {
    if (!tried) {
        tried = true;
        the_font = open_font();
    }
    return the_font != nullptr;
}

TTF_Font* game_font() {
    open_game_font();
    return the_font;
}

int line_height() {
    TTF_Font* font = game_font();
    return font ? TTF_FontLineSkip(font) : 0;
}

TTF_Font* game_font_sized(int size) {
    if (size == fontsize) return game_font();
    if (size < 1 || size >= fontsize || !open_game_font()) return nullptr;
    if (!smaller_tried[size]) {  // a failure is remembered too: it is not tried again every frame
        smaller_tried[size] = true;
        const FontFile& file = font_file();
        smaller[size] = TTF_OpenFontIndex(file.path.c_str(), size, file.index);
    }
    return smaller[size];
}
