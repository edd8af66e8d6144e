// Keyboard play: the arrow keys move an outline over the board's tiles, and Return acts on its
// tile as a left click there would.
#pragma once
#include <SDL.h>

#include <optional>

#include "rules/base.h"

struct BoardCursor {
    bool shown = false;  // from the first arrow press until the mouse moves
    Pos tile{0, 0};
};

// An arrow key moves the cursor one tile, within the board. The first press only shows it, on
// the tile under the mouse or else the top-left one. False for any other key.
bool move_board_cursor(BoardCursor& cursor, SDL_Keycode key, std::optional<SDL_Point> mouse);
// Return and keypad Enter: the frame position a click on the cursor's tile has, when it shows.
std::optional<SDL_Point> board_cursor_click(const BoardCursor& cursor, SDL_Keycode key);
// Delete and Backspace: the keys that sell the tower under the outline.
bool is_board_cursor_sell_key(SDL_Keycode key);
// The outline: light outside and dark inside, so that it reads on floor, wall, water and road.
void blit_board_cursor(SDL_Surface* surface, const BoardCursor& cursor);
