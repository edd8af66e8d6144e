// The information panel: facts gathered from the shared state, laid out in lines, drawn in a
// smaller size of the game's font.
#include "view/panel.h"

#include <tuple>

#include <SDL_ttf.h>

#include "rules/colors.h"
#include "gfx/text.h"
#include "rules/config.h"
#include "view/layout.h"

namespace {

constexpr int text_size = 16;
constexpr int headline_size = 26;  // a new level's line, larger than the rest for its few seconds
constexpr int margin = 10;  // from the panel's left edge, and the gap between sections
constexpr int cell = 8;     // one cell of a reach pattern, with a pixel of gap
constexpr int reach_cells = 2;  // cells each side of the tower
static_assert(reach_fits(reach_cells, widest_reach()), "a tower kind reaches beyond the panel's reach pattern");
constexpr const char* keys_line_text = "H: help";  // the card lists every key and what it does
const Tower* tower_on(Pos tile) {
    for (const Tower& tower : data.towers) {
        if (tower.pos() == tile) return &tower;
    }
    return nullptr;
}

void hover_facts(SDL_Point mouse, PanelFacts& f) {
    const Layout layout = play_layout();
    const SDL_Rect& board = layout.board;
    if (!SDL_PointInRect(&mouse, &board)) return;
    const Pos tile = tile_at(mouse.x, mouse.y);
    f.hover = Hover::other;
    f.on_map = game_map && game_map->has_cell(tile.x, tile.y);
    if (f.on_map) f.tile = game_map->at(tile);
    if (!layout.board_clicks.contains(mouse.x, mouse.y)) return;  // no click reaches it
    if (const Tower* tower = tower_on(tile)) {
        f.hover = Hover::tower;
        f.kind = tower_kind_index(tower->type);
        f.level = tower->level;
        f.max_level = tower->max_level;
        f.damage = tower->damage;
        f.range = tower->range;
        f.upgrade_cost = tower->upgrade_cost;
        f.sell_price = sell_price(*tower);
        f.affordable = data.money >= tower->upgrade_cost;
        f.next = upgrade_preview(*tower);
    } else if (f.on_map && f.tile == Tile::floor) {
        f.hover = Hover::floor;
        f.affordable = data.money >= tower_price;
    }
}

void wave_facts(PanelFacts& f) {
    f.wave_active = wave_active;
    f.level_no = data.level;
    f.wave_no = data.wave;
    f.wave = wave_preview();
}

std::string kind_name(size_t kind) { return kind < tower_kind_count ? tower_kinds[kind].name : "unknown"; }

std::string key_name(size_t kind) {
    return kind < tower_kind_count ? SDL_GetKeyName(tower_kinds[kind].key) : "";
}

std::string refusal_text(const Refusal& r) {
    switch (r.why) {
        case Refusal::Why::money: return "need " + std::to_string(r.cost) + " money";
        case Refusal::Why::not_floor: return "not a floor tile";
        case Refusal::Why::top_level: return "top level";
        case Refusal::Why::paused: return "paused: P to go on";
        default: return "";
    }
}

std::string tile_words(const PanelFacts& f) {
    if (!f.on_map) return "no tile";
    if (is_path(f.tile)) return "road";
    return tile_name(f.tile);
}

// Lays lines top down from a pen that moves one line height at a time.
class Pen {
public:
    Pen(PanelPicture& picture, int x, int y, int w, int skip)
        : picture_(picture), x_(x), y_(y), width_(w), skip_(skip) {}
    void line(const std::string& text, SDL_Color color = colors::white) {
        // A line that would reach the board is drawn smaller, as a HUD number is.
        picture_.lines.push_back({x_, y_, text, color, fitting_size(text, width_, text_size)});
        y_ += skip_;
    }
    void heading(const std::string& text) { line(text, colors::bgyellow); }
    // A line that must be seen first: larger, and as far down as its own height needs.
    void headline(const std::string& text) {
        const int size = fitting_size(text, width_, headline_size);
        picture_.lines.push_back({x_, y_, text, colors::bgyellow, size});
        TTF_Font* font = game_font_sized(size);
        y_ += font ? TTF_FontLineSkip(font) : size;
    }
    void reach(int64_t range, SDL_Color color) {
        picture_.reaches.push_back({x_, y_, range, color});
        y_ += (2 * reach_cells + 1) * cell + 4;
    }
    void gap() { y_ += margin; }
    int y() const { return y_; }

private:
    PanelPicture& picture_;
    int x_, y_, width_, skip_;
};

}  // namespace

SurfacePtr render_keys_line() { return render_text_sized(keys_line_text, colors::white, text_size); }

namespace {

void selected_lines(Pen& pen, const PanelFacts& f) {
    const size_t k = f.selected;
    pen.heading("Selected: " + kind_name(k) + " (key " + key_name(k) + ")");
    if (k >= tower_kind_count) return;
    const TowerKind& kind = tower_kinds[k];
    pen.line("price " + std::to_string(tower_price) + ", damage " + std::to_string(kind.damage));
    pen.line("reach:");
    pen.reach(kind.range, kind.selector);  // its reach at level 1
}

// What the next level gives, beside its price: bought blind, an upgrade of the same reach
// looked like one that reaches further.
void upgrade_lines(Pen& pen, const PanelFacts& f, SDL_Color want) {
    pen.line((f.affordable ? "upgrade: " : "upgrade: need ") + std::to_string(f.upgrade_cost) + " money", want);
    const UpgradePreview& n = f.next;
    pen.line("level " + std::to_string(f.level + 1) + ": damage " + std::to_string(n.damage_low) + "–" +
             std::to_string(n.damage_high));
    pen.line(n.reaches_more ? "reach:" : "reach: the same");
    if (n.reaches_more) pen.reach(n.range, f.kind < tower_kind_count ? tower_kinds[f.kind].selector : colors::gray);
}

void hover_lines(Pen& pen, const PanelFacts& f) {
    const SDL_Color want = f.affordable ? colors::green_2 : colors::red_2;
    switch (f.hover) {
        case Hover::none: pen.line("point at a tile", colors::gray); return;
        case Hover::other:
            pen.heading("Here: " + tile_words(f));
            pen.line("nothing can be built here");
            return;
        case Hover::floor:
            pen.heading("Here: free floor");
            pen.line("a click builds " + kind_name(f.selected));
            pen.line(f.affordable ? "for " + std::to_string(tower_price) + " money"
                                  : "need " + std::to_string(tower_price) + " money", want);
            return;
        case Hover::tower:
            pen.heading("Here: " + kind_name(f.kind) + " tower");
            pen.line("level " + std::to_string(f.level) + " of " + std::to_string(f.max_level) + ", damage " +
                     std::to_string(f.damage));
            pen.line("right click: sell for " + std::to_string(f.sell_price));
            pen.line("reach:");
            pen.reach(f.range, f.kind < tower_kind_count ? tower_kinds[f.kind].selector : colors::gray);
            if (f.level >= f.max_level) {
                pen.line("at its top level", colors::gray);
            } else {
                upgrade_lines(pen, f, want);
            }
            return;
    }
}

void wave_lines(Pen& pen, const PanelFacts& f) {
    const std::string number = std::to_string(f.level_no) + "-" + std::to_string(f.wave_no);
    pen.heading(f.wave_active ? "Wave " + number + " running" : "Next wave: " + number);
    // Words from the queue itself: a tactic's draws can give one kind where it meant several.
    const WavePreview& w = f.wave;
    const std::string kinds = w.kinds == 1 ? "one kind" : std::to_string(w.kinds) + " kinds";
    if (w.enemies == 0) {
        // Nothing left to count: a number and a kind count of 0 read as a fault.
        pen.line(f.wave_active ? "all have entered" : "no enemies");
    } else {
        pen.line(std::to_string(w.enemies) + (f.wave_active ? " still to come" : " enemies") + ", " + kinds);
    }
    pen.line(tactic_kind(w.tactic).health_words);
    pen.line("health " + std::to_string(w.health_low) + " to " + std::to_string(w.health_high));
}

std::string text_key(const PanelLine& line) {
    return std::to_string(line.size) + "/" + std::to_string(line.color.r) + "," + std::to_string(line.color.g) + "," +
           std::to_string(line.color.b) + "/" + line.text;
}

// The tower's cell in its kind's colour, the cells it reaches (squared distance up to its range)
// light, the others dark.
void blit_reach(SDL_Surface* surface, const ReachPattern& p) {
    const int r = reach_cells;
    for (int dy = -r; dy <= r; ++dy) {
        for (int dx = -r; dx <= r; ++dx) {
            const int64_t d = dx * dx + dy * dy;
            const SDL_Color c = d == 0 ? p.color : d <= p.range ? colors::bgyellow : colors::puregray_6;
            fill_rect(surface, {p.x + (dx + r) * cell, p.y + (dy + r) * cell, cell - 1, cell - 1}, c);
        }
    }
}

}  // namespace

bool PanelFacts::operator==(const PanelFacts& o) const {
    const auto tie = [](const PanelFacts& f) {
        return std::tie(f.selected, f.hover, f.tile, f.on_map, f.kind, f.level, f.max_level, f.damage, f.range,
                        f.upgrade_cost, f.affordable, f.wave_active, f.level_no, f.wave_no, f.wave, f.refusal,
                        f.new_level, f.stranded, f.best, f.sell_price, f.next.possible, f.next.damage_low, f.next.damage_high, f.next.range,
                        f.next.reaches_more);
    };
    return tie(*this) == tie(o);
}

PanelFacts panel_facts(std::optional<SDL_Point> mouse, Refusal refusal, int64_t new_level, BestMarks best) {
    PanelFacts f;
    f.new_level = new_level;
    if (new_level > 0) f.stranded = stranded_towers();
    f.best = best;
    f.selected = tower_kind_index(tower_type);
    if (mouse) hover_facts(*mouse, f);
    wave_facts(f);
    f.refusal = refusal;
    return f;
}

PanelPicture panel_picture(const SDL_Rect& panel, const PanelFacts& f) {
    PanelPicture picture;
    TTF_Font* font = game_font_sized(text_size);
    const int skip = font ? TTF_FontLineSkip(font) : text_size;
    Pen pen(picture, panel.x + margin, panel.y, panel.w - 2 * margin, skip);
    if (f.new_level > 0) {
        // Nothing else tells the player that the map changed under the towers: it comes first.
        pen.headline("Level " + std::to_string(f.new_level) + " begins");
        pen.line("towers stay where they stand");
        if (f.stranded > 0) {
            const std::string n = std::to_string(f.stranded);
            // Short lines: the panel's narrow column would shrink a long one.
            pen.line(f.stranded == 1 ? "1 tower now stands" : n + " towers now stand", colors::red_2);
            pen.line("beside no road:", colors::red_2);
            pen.line(f.stranded == 1 ? "right click sells it" : "right click sells them", colors::red_2);
        }
        pen.gap();
    }
    selected_lines(pen, f);
    pen.gap();
    hover_lines(pen, f);
    pen.gap();
    wave_lines(pen, f);
    if (f.best.score > 0 || f.best.level > 0) {
        pen.gap();
        pen.line("best: " + std::to_string(f.best.score) + ", level " + std::to_string(f.best.level), colors::gray);
    }
    if (f.refusal.why != Refusal::Why::none) {
        pen.gap();
        pen.line(refusal_text(f.refusal), colors::red_1);
    }
    return picture;
}

void blit_panel(SDL_Surface* surface, const SDL_Rect& panel, const PanelFacts& facts, PanelTexts* texts) {
    constexpr size_t most_texts = 256;  // a long game shows many numbers; old ones go now and then
    if (texts && texts->size() > most_texts) texts->clear();
    if (texts && texts->empty()) {
        // Every kind's lines at once, so that selecting a kind later renders nothing.
        for (size_t kind = 0; kind < tower_kind_count; ++kind) {
            PanelFacts each = facts;
            each.selected = kind;
            for (const PanelLine& line : panel_picture(panel, each).lines) {
                (*texts)[text_key(line)] = render_text_sized(line.text, line.color, line.size);
            }
        }
    }
    fill_rect(surface, panel, colors::black);
    const PanelPicture picture = panel_picture(panel, facts);
    for (const PanelLine& line : picture.lines) {
        SurfacePtr fresh;
        SDL_Surface* image = nullptr;
        if (texts) {
            SurfacePtr& kept = (*texts)[text_key(line)];
            if (!kept) kept = render_text_sized(line.text, line.color, line.size);
            image = kept.get();
        } else {
            fresh = render_text_sized(line.text, line.color, line.size);
            image = fresh.get();
        }
        if (image) blit_at(surface, image, line.x, line.y);
    }
    for (const ReachPattern& reach : picture.reaches) blit_reach(surface, reach);
}
