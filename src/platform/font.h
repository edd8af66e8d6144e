// System fonts by family name, through fontconfig.
#pragma once
#include <string>

struct FontFile {
    std::string path;
    int index = 0;
    std::string family;
};

// Asks fontconfig for the best match of a family name; empty path when there is none.
FontFile find_font(const std::string& family);

