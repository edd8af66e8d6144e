// Keyboard play: a cursor over the board's tiles that Return clicks on.
#include "app/board_cursor.h"

#include <algorithm>

#include "rules/colors.h"
#include "gfx/draw.h"
#include "rules/config.h"
#include "view/layout.h"

namespace {

// SDL_PointInRect leaves out the right and bottom edges, so tile_at is asked only about points
// inside the board.
Pos start_tile(std::optional<SDL_Point> mouse) {
    const SDL_Rect board = play_layout().board;
    if (mouse && SDL_PointInRect(&*mouse, &board)) return tile_at(mouse->x, mouse->y);
    return {0, 0};
}

// Stops at the edge instead of wrapping: 0 - 1 stays 0.
int64_t within_board(int64_t v) { return std::clamp<int64_t>(v, 0, map_size - 1); }

}  // namespace

bool move_board_cursor(BoardCursor& cursor, SDL_Keycode key, std::optional<SDL_Point> mouse) {
    int dx = 0, dy = 0;
    switch (key) {
        case SDLK_LEFT: dx = -1; break;
        case SDLK_RIGHT: dx = 1; break;
        case SDLK_UP: dy = -1; break;
        case SDLK_DOWN: dy = 1; break;
        default: return false;
    }
    // This press drops dx and dy and picks the tile afresh, so a tile left from an earlier showing
    // is not resumed.
    if (!cursor.shown) {
        cursor.shown = true;
        cursor.tile = start_tile(mouse);
        return true;
    }
    cursor.tile = {within_board(cursor.tile.x + dx), within_board(cursor.tile.y + dy)};
    // Also true when the edge held the cursor still: the result means the key was an arrow, not
    // that the tile changed.
    return true;
}

std::optional<SDL_Point> board_cursor_click(const BoardCursor& cursor, SDL_Keycode key) {
    if (key != SDLK_RETURN && key != SDLK_KP_ENTER) return std::nullopt;
    // A hidden cursor keeps its old tile, which Return must not click unseen.
    if (!cursor.shown) return std::nullopt;
    return tile_middle(cursor.tile);
}

bool is_board_cursor_sell_key(SDL_Keycode key) { return key == SDLK_DELETE || key == SDLK_BACKSPACE; }

void blit_board_cursor(SDL_Surface* surface, const BoardCursor& cursor) {
    if (!cursor.shown) return;
    const int x = static_cast<int>(tile_left(cursor.tile.x)), y = static_cast<int>(tile_top(cursor.tile.y));
    const int s = tile_size;
    // Four bars form a square ring that thickens inward from its inset.
    const auto frame = [&](int inset, int thick, SDL_Color c) {
        const int a = x + inset, b = y + inset, w = s - 2 * inset;
        fill_rect(surface, {a, b, w, thick}, c);
        fill_rect(surface, {a, b + w - thick, w, thick}, c);
        fill_rect(surface, {a, b, thick, w}, c);
        fill_rect(surface, {a + w - thick, b, thick, w}, c);
    };
    // White takes pixels 0 to 2 from each edge and black pixel 3, so the second inset must equal
    // the first thickness.
    frame(0, 3, colors::white);
    frame(3, 1, colors::black);
}
