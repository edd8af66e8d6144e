// board_shot: draws one frame of a campaign level the way the gameplay loop draws it, with a tower
// of every kind and level on the floor beside the path, a creature of every kind on the path and
// the shots of the towers that reach one, and writes it as a BMP: maps and sprites seen together
// without playing up to them.
//
//   board_shot <folder holding assets> <level> <out.bmp>
//
// Runs under any SDL video driver, the dummy one included (SDL_VIDEODRIVER=dummy).
#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "rules/config.h"
#include "app/commands.h"
#include "app/credits.h"
#include "app/gameplay.h"
#include "app/input.h"
#include "app/menu_actions.h"
#include "app/save_file.h"
#include "app/settings.h"
#include "rules/level_map.h"
#include "rules/placement.h"
#include "rules/save_format.h"
#include "rules/waves.h"
#include "view/units.h"
#include "view/assets.h"
#include "view/board.h"
#include "view/frame_cache.h"
#include "platform/window.h"

namespace {

bool beside_path(const std::vector<Pos>& path, Pos q) {
    for (const Pos& p : path) {
        if (std::abs(p.x - q.x) <= 1 && std::abs(p.y - q.y) <= 1) return true;
    }
    return false;
}

// One tower per kind and level, on floor cells beside the path, first come first served.
void place_towers(const Map& map, const std::vector<Pos>& path) {
    std::vector<Pos> sites;
    for (int64_t row = 1; row < map_size; ++row) {
        for (int64_t column = 0; column < map_size - 1; ++column) {
            const Pos p{column, row};
            if (map.has_cell(column, row) && map.at(p) == Tile::floor && beside_path(path, p)) sites.push_back(p);
        }
    }
    size_t next = 0;
    for (const TowerKind& kind : tower_kinds) {
        for (int64_t level = 1; level <= kind.max_level && next < sites.size(); ++level) {
            Tower tower(sites[next++], kind.name);
            tower.level = level;
            data.towers.push_back(tower);
        }
    }
}

// A creature of each kind, spread along the path.
void place_enemies(const std::vector<Pos>& path, const KindList& kinds) {
    for (size_t i = 0; i < kinds.size() && !path.empty(); ++i) {
        const Pos p = path[(2 + i * path.size() / kinds.size()) % path.size()];
        active_enemies.push_back(std::make_shared<Enemy>(p, kinds[i]));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <folder holding assets> <level> <out.bmp>\n", argv[0]);
        return 2;
    }
    const std::string out = std::filesystem::absolute(argv[3]).string();
    if (chdir(argv[1]) != 0) {
        std::perror(argv[1]);
        return 2;
    }
    if (!open_game_window({width, height}, window_caption)) return 1;
    SDL_Surface* surface = game_frame();  // the 1000 x 800 picture, whatever size the window opened at
    Play play;
    data.level = std::atoi(argv[2]);
    data.money = 480;
    if (!enter_play(surface, play)) return 1;
    const std::vector<Pos> path = route_from_entrance(*game_map);
    place_towers(*game_map, path);
    place_enemies(path, play.assets.enemy_types);
    for (Tower& tower : data.towers) tower.last_action = game_speed;  // every tower with a target fires
    start_next_wave();
    draw_frame(surface, play.assets, play.layout, play.cache);
    // The panel above still counts the queue of the coming wave; on the board every creature
    // stands already, so none enters in the step.
    enemies.clear();
    if (!rules_step(play.assets.enemy_types, play.step)) return 1;
    blit_enemies(surface, play.assets.enemy_imgs, play.step.enemies);
    blit_shots(surface, play.step.shots);
    if (SDL_SaveBMP(surface, out.c_str()) != 0) {
        std::fprintf(stderr, "board_shot: %s\n", SDL_GetError());
        return 1;
    }
    close_game_window();
    return 0;
}
