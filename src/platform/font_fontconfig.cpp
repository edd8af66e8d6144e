// System fonts by family name, through fontconfig (built where fontconfig is found).
#include <fontconfig/fontconfig.h>

#include "platform/font.h"

// Asks fontconfig for its nearest match to a family name and copies out the file path, the face
// index and the matched family, which can differ from the one asked for.
FontFile find_system_font(const std::string& family) {
    FontFile found;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
    if (!pattern) return found;
    // Matching expects both substitutions first: the configuration's rules, then defaults for
    // whatever the pattern still leaves unset.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    if (match) {
        FcChar8* file = nullptr;
        FcChar8* name = nullptr;
        int index = 0;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
            // The string belongs to the match, so it is copied before FcPatternDestroy.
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

const char* missing_font_advice() { return "install fonts-liberation2 (apt-get install fonts-liberation2)"; }
