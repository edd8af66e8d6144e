// The game's one font, opened once for the whole run.
#include "gfx/text.h"

#include <SDL_ttf.h>

#include <cstdio>
#include <strings.h>

#include "platform/font.h"

namespace {

bool metric_compatible(const std::string& family) {
    for (const char* ok : {"Arial", "Liberation Sans", "Arimo"}) {
        if (strcasecmp(family.c_str(), ok) == 0) return true;
    }
    return false;
}

TTF_Font* open_font() {
    const FontFile file = find_font(fontname);
    if (file.path.empty()) {
        std::fprintf(stderr,
                     "vorrel 28: no font found for \"%s\"; install fonts-liberation2 (apt-get install "
                     "fonts-liberation2)\n",
                     fontname);
        return nullptr;
    }
    if (!metric_compatible(file.family)) {
        std::fprintf(stderr, "vorrel 28: \"%s\" is not installed; using %s instead (fonts-liberation2 "
                     "gives the intended layout)\n", fontname, file.family.c_str());
    }
    TTF_Font* font = TTF_OpenFontIndex(file.path.c_str(), fontsize, file.index);
    if (!font) {
        std::fprintf(stderr, "vorrel 28: cannot open font %s: %s\n", file.path.c_str(), TTF_GetError());
        return nullptr;
    }
    return font;
}

TTF_Font* the_font = nullptr;
bool tried = false;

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
