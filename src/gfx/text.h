// The game's one font: "Arial" at size 32, found by family name.
#pragma once

typedef struct _TTF_Font TTF_Font;

constexpr const char* fontname = "Arial";
constexpr int fontsize = 32;

// Opens the font once; false, with one line on stderr, when no font at all can be found or
// opened. Start-up calls it first and ends the program when it fails.
bool open_game_font();
// The font, opened on first use when start-up has not; nullptr when it cannot be opened.
TTF_Font* game_font();
// The font's recommended line spacing: the game's line height L.
int line_height();
