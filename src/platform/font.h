// The game's one font: "Arial" at size 32, found by family name through fontconfig.
#pragma once
#include <string>

typedef struct _TTF_Font TTF_Font;

struct FontFile {
    std::string path;
    int index = 0;
    std::string family;
};

// Asks fontconfig for the best match of a family name; empty path when there is none.
FontFile find_font(const std::string& family);

// Opened on first use and kept for the whole run. Ends the process with a clear message
// when no font at all can be found or opened.
TTF_Font* game_font();
// The font's recommended line spacing: the game's line height L.
int line_height();
