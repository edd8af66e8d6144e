// The gameplay loop: one pass per frame, at most 60 per second.
#include <algorithm>
#include <cstdio>

#include "colors.h"
#include "config.h"
#include "game.h"
#include "platform/clock.h"
#include "platform/window.h"

namespace {

bool game_over() { return (data.level > 10 && mode == "campaign") || data.core <= 0; }

bool campaign_finished() { return mode == "campaign" && data.level > 10; }

void draw_hud(SDL_Surface* surface, double width_8) {
    blit_info(surface, width_8, 10, colors::bgblue,
              "Wave " + std::to_string(data.level) + "-" + std::to_string(data.wave));
    blit_info(surface, 3 * width_8, 10, colors::bgyellow, "Money: " + std::to_string(data.money));
    blit_info(surface, 5 * width_8, 10, colors::bgred, "Core: " + std::to_string(data.core));
    blit_info(surface, 7 * width_8, 10, colors::bggreen, "Score: " + std::to_string(data.score));
}

void draw_frame(SDL_Surface* surface, const Assets& assets, const Layout& layout, double width_8) {
    fill_surface(surface, colors::black);
    blit_at(surface, assets.tower.gui_square[tower_kind_index(tower_type)], layout.tower_sqr.x,
            layout.tower_sqr.y);
    blit_at(surface, assets.type_label, layout.type_text_rect.x, layout.type_text_rect.y);
    blit_level(surface, assets.tiles);
    for (const Tower& tower : data.towers) blit_tower(surface, assets.tower.sprites, tower);
    draw_hud(surface, width_8);
    blit_next_wave(surface);
}

bool all_dead(const EnemyList& list) {
    return std::all_of(list.begin(), list.end(), [](const auto& e) { return e->dead(); });
}

void close_wave(const Assets& assets) {
    wave_active = false;
    active_enemies = EnemyList{};
    data.wave += 1;
    new_wave(assets.enemy_types);
}

// False when the next level's map cannot be played: the loop then stops, keeping the record.
bool advance_level() {
    if (data.wave <= 10) return true;
    data.wave = 1;
    data.level += 1;
    if (campaign_finished()) return true;
    return new_map();
}

enum class Leave { stay, escape };

Leave handle_events(SDL_Surface* surface) {
    for (const SDL_Event& event : take_events()) {
        if (event.type == SDL_QUIT) quit_game(surface);
        if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE) return Leave::escape;
        if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_LEFT) {
            issue_command(event.button.x, event.button.y);
        }
    }
    return Leave::stay;
}

}  // namespace

void gameplay(SDL_Surface* surface) {
    Assets assets;
    if (!load_assets(surface, assets)) return;
    const Layout layout = compute_layout(assets);
    new_wave(assets.enemy_types);
    if (!campaign_finished() && !new_map()) return;
    FrameClock& clock = frame_clock();
    clock.start();
    const double width_8 = width / 8.0;

    for (;;) {
        if (game_over()) break;
        draw_frame(surface, assets, layout, width_8);
        if (wave_active) {
            blit_enemies(surface, assets.enemy_imgs, enemies);
            blit_shots(surface, data.towers);
        }
        if (wave_active && all_dead(active_enemies)) close_wave(assets);
        if (!advance_level()) return;
        if (wave_active) {
            for (const auto& enemy : active_enemies) enemy->move_forward();
        }
        if (handle_events(surface) == Leave::escape) return;
        clock.tick(60);
        show_frame(surface);
    }
    credits(surface);
}
