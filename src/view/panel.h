// The information panel in the margin left of the board: the selected kind, what lies under the
// mouse, the next wave and why the last click did nothing; and the line of the keys of play.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "gfx/draw.h"
#include "rules/maps.h"
#include "rules/placement.h"
#include "rules/wave_preview.h"

// The player's best game so far in the mode played (read from the records file at entry into
// play); zeros when none has been kept yet.
struct BestMarks {
    int64_t score = 0;
    int64_t level = 0;
    bool operator==(const BestMarks& o) const { return score == o.score && level == o.level; }
};

// What lies under the mouse, as a click there would find it.
enum class Hover : uint8_t { none, tower, floor, other };

// Everything the panel shows, as numbers: two equal facts draw the same panel, so a frame
// compares them and redraws the panel only when they differ.
struct PanelFacts {
    size_t selected = 0;  // place in tower_kinds
    Hover hover = Hover::none;
    Tile tile = Tile::wall;  // for Hover::other; missing cells say wall
    bool on_map = false;     // for Hover::other: a cell of the map at all
    size_t kind = 0;         // the hovered tower's
    int64_t level = 0, max_level = 0, damage = 0, range = 0, upgrade_cost = 0;
    int64_t sell_price = 0;  // what a right click on the hovered tower brings
    UpgradePreview next;  // what the hovered tower's next level gives
    bool affordable = false;  // the money for what a click there would buy
    bool wave_active = false;
    int64_t level_no = 0, wave_no = 0;
    WavePreview wave;
    Refusal refusal;
    int64_t new_level = 0;  // the level just begun, while the panel says so; 0 otherwise
    size_t stranded = 0;    // with a new level: the towers that stand beside no road tile
    BestMarks best;
    bool operator==(const PanelFacts& o) const;
    bool operator!=(const PanelFacts& o) const { return !(*this == o); }
};

// The facts of the shared state, with the mouse at a frame position (none when it is not over
// the frame), the refusal to show (Why::none when there is none) and the level just begun (0
// when the panel does not say so), and the best game kept so far.
PanelFacts panel_facts(std::optional<SDL_Point> mouse, Refusal refusal, int64_t new_level = 0, BestMarks best = {});

// One line of the panel: where it goes, its text and colour.
struct PanelLine {
    int x = 0, y = 0;
    std::string text;
    SDL_Color color{};
    int size = 0;   // font size: the panel's own, or smaller where a line would reach the board
};

// A tower's reach as a small pattern of cells.
struct ReachPattern {
    int x = 0, y = 0;
    int64_t range = 0;
    SDL_Color color{};  // the tower's own cell
};

struct PanelPicture {
    std::vector<PanelLine> lines;
    std::vector<ReachPattern> reaches;
};

PanelPicture panel_picture(const SDL_Rect& panel, const PanelFacts& facts);

// Rendered lines kept for the next time they show; a frame that shows no news renders nothing.
using PanelTexts = std::unordered_map<std::string, SurfacePtr>;

// Draws the panel over its rectangle. With texts, lines already rendered are taken from there.
void blit_panel(SDL_Surface* surface, const SDL_Rect& panel, const PanelFacts& facts, PanelTexts* texts = nullptr);
// The line of the keys of play, drawn once with the background, right of the wave button.
SurfacePtr render_keys_line();
