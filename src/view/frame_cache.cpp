// The frame's fixed part: the background drawn once and put back where something drew over it,
// and the HUD drawn again only when its numbers change.
#include "view/frame_cache.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "rules/colors.h"
#include "gfx/text.h"
#include "rules/config.h"

namespace {

// Everything of a frame but the HUD, in the frame's order. With a clip rectangle set on the
// surface it redraws exactly that part: every fill and blit below keeps to the clip rectangle.
void draw_background(SDL_Surface* surface, const Assets& assets, const Layout& layout, FrameCache& cache) {
    fill_surface(surface, colors::black);
    blit_selector_outline(surface, layout.tower_sqr);
    blit_at(surface, assets.tower.gui_square[cache.selected], layout.tower_sqr.x, layout.tower_sqr.y);
    blit_at(surface, assets.type_label, layout.type_text_rect.x, layout.type_text_rect.y);
    if (assets.keys_label) blit_at(surface, assets.keys_label, layout.keys_line.x, layout.keys_line.y);
    blit_level(surface, assets.tiles);
    for (const Tower& tower : data.towers) blit_tower(surface, assets.tower.sprites, tower);
    // The wave button belongs here although the frame draws it after the HUD: the HUD is the
    // top line and touches nothing else, the button the bottom one, so the order cannot show.
    blit_next_wave(surface, &cache.button_text);
}

TowerMark mark_of(const Tower& t) { return {t.x, t.y, t.level, tower_kind_index(t.type)}; }

// Whether the mark still shows the tower: one comparison of the kind's name, not a search.
bool shows(const TowerMark& mark, const Tower& t) {
    const bool same_kind = mark.kind < tower_kind_count ? t.type == tower_kinds[mark.kind].name
                                                        : tower_kind_index(t.type) == mark.kind;
    return mark.x == t.x && mark.y == t.y && mark.level == t.level && same_kind;
}

// Where the tower's sprite was or is drawn; empty when it has none.
SDL_Rect tower_rect(const SpriteTable& sprites, const TowerMark& mark) {
    if (mark.level < 1 || mark.level > max_tower_level || mark.kind >= tower_kind_count) return {0, 0, 0, 0};
    const SDL_Surface* sprite = sprites[static_cast<size_t>(mark.level)][mark.kind];
    if (!sprite) return {0, 0, 0, 0};
    const BaseEntity at(Pos{mark.x, mark.y}, std::string{});
    return {static_cast<int>(at.x_converted()), static_cast<int>(at.y_converted()), sprite->w, sprite->h};
}

// Row by row as bytes: the board is compared in every frame, and element by element that was
// most of what a quiet frame of play cost.
bool same_board(const std::vector<std::vector<Tile>>& a, const std::vector<std::vector<Tile>>& b) {
    static_assert(sizeof(Tile) == 1, "a tile is one byte");
    if (a.size() != b.size()) return false;
    for (size_t r = 0; r < a.size(); ++r) {
        if (a[r].size() != b[r].size()) return false;
        if (!a[r].empty() && std::memcmp(a[r].data(), b[r].data(), a[r].size()) != 0) return false;
    }
    return true;
}

bool fits(const FrameCache& cache, const SDL_Surface* surface) {
    return cache.background && cache.format == surface->format->format && cache.background->w == surface->w &&
           cache.background->h == surface->h;
}

// The parts of the background that changed since it was drawn: the cells of towers placed,
// upgraded or gone, and the selector. False when the map (or the surface) changed, or so much
// changed that drawing everything is cheaper.
bool changed_parts(const FrameCache& cache, const SDL_Surface* surface, const Assets& assets, const Layout& layout,
                   size_t selected, std::vector<SDL_Rect>& parts) {
    constexpr size_t most_parts = 32;
    if (!fits(cache, surface) || cache.had_map != game_map.has_value() ||
        (game_map && !same_board(cache.board, game_map->raw))) {
        return false;
    }
    if (cache.selected != selected) parts.push_back(layout.tower_sqr);
    const std::vector<Tower>& towers = data.towers;
    const size_t count = std::max(cache.towers.size(), towers.size());
    for (size_t i = 0; i < count && parts.size() <= most_parts; ++i) {
        const bool was = i < cache.towers.size();
        const bool is = i < towers.size();
        if (was && is && shows(cache.towers[i], towers[i])) continue;
        if (was) parts.push_back(tower_rect(assets.tower.sprites, cache.towers[i]));
        if (is) parts.push_back(tower_rect(assets.tower.sprites, mark_of(towers[i])));
    }
    return parts.size() <= most_parts;
}

void remember_shown(FrameCache& cache, size_t selected) {
    cache.selected = selected;
    cache.had_map = game_map.has_value();
    if (game_map && !same_board(cache.board, game_map->raw)) cache.board = game_map->raw;
    cache.towers.resize(data.towers.size());
    for (size_t i = 0; i < data.towers.size(); ++i) cache.towers[i] = mark_of(data.towers[i]);
}

// Brings the background up to what the frame shows now; false when there is no memory for it.
bool update_background(SDL_Surface* surface, const Assets& assets, const Layout& layout, FrameCache& cache) {
    const size_t selected = tower_kind_index(tower_type);
    std::vector<SDL_Rect>& parts = cache.parts;
    parts.clear();
    if (changed_parts(cache, surface, assets, layout, selected, parts)) {
        if (parts.empty()) return true;
        remember_shown(cache, selected);
        for (const SDL_Rect& part : parts) {
            if (part.w <= 0 || part.h <= 0) continue;
            SDL_SetClipRect(cache.background.get(), &part);
            draw_background(cache.background.get(), assets, layout, cache);
        }
        SDL_SetClipRect(cache.background.get(), nullptr);
        ++cache.part_draws;
        return true;
    }
    if (!fits(cache, surface)) {
        cache.background = make_surface(surface->w, surface->h, surface->format->format);
        if (!cache.background) return false;
        // A plain copy: the frame gets the background's bytes, alpha channel or not.
        SDL_SetSurfaceBlendMode(cache.background.get(), SDL_BLENDMODE_NONE);
        cache.format = surface->format->format;
    }
    remember_shown(cache, selected);
    draw_background(cache.background.get(), assets, layout, cache);
    ++cache.background_draws;
    return true;
}

struct Again {
    bool hud;
    bool panel;
};

void draw_panel(SDL_Surface* surface, const Layout& layout, FrameCache& cache, const PanelFacts& facts) {
    blit_panel(surface, layout.panel, facts, &cache.panel_texts);
    cache.panel_drawn = facts;
}

std::string wave_label(int64_t level, int64_t wave) {
    return "Wave " + std::to_string(level) + "-" + std::to_string(wave);
}
std::string money_label(int64_t money, int64_t) { return "Money: " + std::to_string(money); }
std::string core_label(int64_t core, int64_t) { return "Core: " + std::to_string(core); }
std::string score_label(int64_t score, int64_t) { return "Score: " + std::to_string(score); }

// A box by blit_info at its anchor, (k * width / 8, 10) for k = 1, 3, 5, 7; its label is built
// (and rendered) only when the values change, so a frame without news allocates nothing here.
void draw_hud_box(SDL_Surface* surface, const Layout& layout, size_t i, SDL_Color color, HudText& text,
                  int64_t first, int64_t second, std::string (*label)(int64_t, int64_t)) {
    const double anchor_x = (2.0 * static_cast<double>(i) + 1.0) * width / 8.0;
    if (!text.valid || text.first != first || text.second != second) {
        text.valid = true;
        text.first = first;
        text.second = second;
        blit_info(surface, anchor_x, layout.hud[i].y, color, label(first, second), &text);
    } else {
        blit_info(surface, anchor_x, layout.hud[i].y, color, text.text, &text);
    }
}

void draw_hud(SDL_Surface* surface, const Layout& layout, std::array<HudText, 4>& hud) {
    draw_hud_box(surface, layout, 0, colors::bgblue, hud[0], data.level, data.wave, wave_label);
    draw_hud_box(surface, layout, 1, colors::bgyellow, hud[1], data.money, 0, money_label);
    draw_hud_box(surface, layout, 2, colors::bgred, hud[2], data.core, 0, core_label);
    draw_hud_box(surface, layout, 3, colors::bggreen, hud[3], data.score, 0, score_label);
}

// A full-size copy between surfaces of one layout: one memcpy beats SDL's own copy loop by a
// wide margin; anything else goes through SDL.
void copy_background(SDL_Surface* background, SDL_Surface* surface) {
    const bool same_layout = background->w == surface->w && background->h == surface->h &&
                             background->pitch == surface->pitch &&
                             background->format->format == surface->format->format;
    SDL_Rect clip;
    SDL_GetClipRect(surface, &clip);
    const bool unclipped = clip.x == 0 && clip.y == 0 && clip.w == surface->w && clip.h == surface->h;
    if (!same_layout || !unclipped || SDL_LockSurface(surface) != 0) {
        copy_part(background, surface, SDL_Rect{0, 0, surface->w, surface->h});
        return;
    }
    std::memcpy(surface->pixels, background->pixels, static_cast<size_t>(surface->pitch) * surface->h);
    SDL_UnlockSurface(surface);
}

// Puts the background back wherever the frame may differ from it: what was drawn over it since
// the last frame and the parts of the background that changed. The rest of the frame already
// holds the background, so a frame of a few walking enemies copies a few cells, not the board.
// A frame nothing is known of, or one mostly drawn over, gets the whole copy.
// Returns whether the HUD and the panel must be drawn again: each stays on the frame from one
// frame to the next (its place is not put back) until what it shows changes or something else
// drew over it.
Again restore_background(SDL_Surface* surface, const Layout& layout, FrameCache& cache, bool whole_background_new,
                         bool hud_news, bool panel_news) {
    constexpr double most_drawn_over = 0.6;  // beyond this, one memcpy is cheaper than many rows
    if (!cache.drawn_over || cache.drawn_over->surface() != surface) {
        cache.drawn_over = std::make_unique<DamageGrid>(surface);
        cache.drawn_over->add_all();
    }
    DamageGrid& over = *cache.drawn_over;
    if (whole_background_new) over.add_all();
    for (const SDL_Rect& part : cache.parts) over.add(part);
    const bool whole = over.share() > most_drawn_over;
    const Again again{hud_news || !cache.hud_shown || whole || over.touches(layout.hud_band),
                      panel_news || !cache.panel_shown || whole || over.touches(layout.panel)};
    if (again.hud) over.add(layout.hud_band);
    if (again.panel) over.add(layout.panel);
    note_drawn(over);  // the presentation learns what may change on screen
    if (whole) {
        copy_background(cache.background.get(), surface);
        ++cache.whole_copies;
    } else {
        over.for_each([&](SDL_Rect r) { copy_part(cache.background.get(), surface, r); });
    }
    over.clear();
    return again;
}

bool hud_news(const std::array<HudText, 4>& hud) {
    const int64_t values[4][2] = {{data.level, data.wave}, {data.money, 0}, {data.core, 0}, {data.score, 0}};
    for (size_t i = 0; i < hud.size(); ++i) {
        if (!hud[i].valid || hud[i].first != values[i][0] || hud[i].second != values[i][1]) return true;
    }
    return false;
}

}  // namespace

void draw_frame(SDL_Surface* surface, const Assets& assets, const Layout& layout, FrameCache& cache) {
    const int whole_draws = cache.background_draws;
    const PanelFacts facts = panel_facts(cache.mouse, cache.refusal, cache.new_level, cache.best);
    if (!update_background(surface, assets, layout, cache)) {
        cache.selected = tower_kind_index(tower_type);
        draw_background(surface, assets, layout, cache);  // no memory for the copy: draw it in place
        draw_hud(surface, layout, cache.hud);
        draw_panel(surface, layout, cache, facts);
        cache.hud_shown = false;
        cache.panel_shown = false;
        return;
    }
    const Again again = restore_background(surface, layout, cache, cache.background_draws != whole_draws,
                                           hud_news(cache.hud), facts != cache.panel_drawn);
    if (again.hud) draw_hud(surface, layout, cache.hud);
    if (again.panel) draw_panel(surface, layout, cache, facts);
    if (again.hud || again.panel) cache.drawn_over->clear();  // their own drawing is what the frame keeps
    cache.hud_shown = cache.hud_shown || again.hud;
    cache.panel_shown = cache.panel_shown || again.panel;
}
