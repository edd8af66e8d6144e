#include "platform/font.h"

#include <SDL_ttf.h>
#ifndef __EMSCRIPTEN__
#include <fontconfig/fontconfig.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "config.h"

#ifndef __EMSCRIPTEN__  // a page has no fontconfig: font_web.cpp finds the shipped font
FontFile find_font(const std::string& family) {
    FontFile found;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
    if (!pattern) return found;
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    if (match) {
        FcChar8* file = nullptr;
        FcChar8* name = nullptr;
        int index = 0;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
            found.path = reinterpret_cast<const char*>(file);
        }
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) found.index = index;
        if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch) {
            found.family = reinterpret_cast<const char*>(name);
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return found;
}
#endif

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
        std::exit(1);
    }
    if (!metric_compatible(file.family)) {
        std::fprintf(stderr, "vorrel 28: \"%s\" is not installed; using %s instead (fonts-liberation2 "
                     "gives the intended layout)\n", fontname, file.family.c_str());
    }
    TTF_Font* font = TTF_OpenFontIndex(file.path.c_str(), fontsize, file.index);
    if (!font) {
        std::fprintf(stderr, "vorrel 28: cannot open font %s: %s\n", file.path.c_str(), TTF_GetError());
        std::exit(1);
    }
    return font;
}

}  // namespace

TTF_Font* game_font() {
    static TTF_Font* font = open_font();
    return font;
}

int line_height() { return TTF_FontLineSkip(game_font()); }
