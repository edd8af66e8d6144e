// Builds without fontconfig (Windows, a page) have only the font shipped beside the game.
#include "platform/font.h"

FontFile find_system_font(const std::string&) { return {}; }

const char* missing_font_advice() {
    return "its file fonts/LiberationSans-Regular.ttf is missing beside the game; unpack the game again";
}
