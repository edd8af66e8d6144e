// The frame's fixed part, kept from one frame to the next.
#pragma once
#include <SDL.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "gfx/draw.h"
#include "platform/damage.h"
#include "view/board.h"
#include "view/panel.h"

// A HUD box's text with the values it shows: frames build and render it again only when a
// value changes.
struct HudText : BoxText {
    bool valid = false;
    int64_t first = 0;
    int64_t second = 0;
};

// A tower as the background shows it: what must change for the background to be redrawn.
struct TowerMark {
    int64_t x = 0;
    int64_t y = 0;
    int64_t level = 0;
    size_t kind = 0;  // place in tower_kinds; tower_kind_count for an unknown name
};

// What the frames of one entry into play carry over from one to the next. The background
// (black fill, selector, label, board, towers, wave button) only changes with the map, the
// towers and the selected kind, so it is drawn once and copied into each frame; a tower placed
// or upgraded, or another kind selected, redraws only the few cells that show it.
struct FrameCache {
    SurfacePtr background;
    BoxText button_text;     // "Start next wave!", rendered once
    Uint32 format = 0;       // the frame surface the background was made for
    bool had_map = false;
    std::vector<std::vector<Tile>> board;
    size_t selected = 0;
    std::vector<TowerMark> towers;
    std::vector<SDL_Rect> parts;  // the changed parts of one frame, kept to save allocations
    std::array<HudText, 4> hud;   // wave, money, core, score
    // What was drawn on the frame since its background was last put back (enemies, shots, the
    // HUD, or another screen): only that, and the changed parts, are copied back next frame.
    std::unique_ptr<DamageGrid> drawn_over;
    bool hud_shown = false;  // the frame holds the HUD of the values in `hud`
    // The information panel: the loop tells it where the mouse is and what to say of a refused
    // click; it is drawn again only when the facts it shows change.
    std::optional<SDL_Point> mouse;
    Refusal refusal;
    int64_t new_level = 0;  // the level just begun, while the panel says so
    BestMarks best;         // the best game kept so far, as play found it at entry
    PanelFacts panel_drawn;
    bool panel_shown = false;  // the frame holds the panel of `panel_drawn`
    PanelTexts panel_texts;
    // For the frame-cost test: whole redraws of the background, redraws of a changed part, and
    // frames that copied the whole background into the frame.
    int background_draws = 0;
    int part_draws = 0;
    int whole_copies = 0;
};

// Draws the frame's fixed part: background (from the cache when nothing it shows changed), the
// four HUD boxes and the information panel. The same pixels as drawing everything anew in the frame's order.
void draw_frame(SDL_Surface* surface, const Assets& assets, const Layout& layout, FrameCache& cache);
