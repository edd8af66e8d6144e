// The game's font file: the one shipped beside the executable when there is one (the Windows
// zip, the browser's data file, a Linux tarball), else the system's fonts by family name.
#pragma once
#include <string>

struct FontFile {
    std::string path;
    int index = 0;
    std::string family;
};

// Where a shipped font lies, relative to the executable's folder.
constexpr const char* shipped_font_path = "fonts/LiberationSans-Regular.ttf";

// The shipped font first, then the system's best match of a family name; empty path when there
// is neither.
FontFile find_font(const std::string& family);
// The shipped font inside the executable's folder (with its trailing separator), or an empty
// path when that folder holds none.
FontFile shipped_font(const std::string& executable_dir);
// The system's best match of a family name (fontconfig), or an empty path where the system
// offers no lookup (Windows, a page: they rely on the shipped font).
FontFile find_system_font(const std::string& family);
// What a player can do about a missing font, in a few words for the one message.
const char* missing_font_advice();
