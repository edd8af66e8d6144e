// balance: plays campaign maps headless with one fixed tower-placing strategy and a fixed seed,
// and prints how far it gets on each. A yardstick for map design, not a good player: if a later
// map comes out easier than an earlier one by a wide margin, the map is what to look at.
//
//   balance <folder holding assets> [seed] [runs] [level ...]
//
// Every map N is played as level N with a fresh record (the level's health rule, 50 money,
// 30 core). Before each wave the strategy spends all its money: it places "red" towers on the
// floor cells beside the path, walking the path from the entrance and looking at each cell's
// neighbours in a fixed order; when no such cell is left it upgrades the towers in placement
// order. The frames run in the gameplay loop's order, without drawing and without waiting.
#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "config.h"
#include "draw.h"
#include "game.h"
#include "platform/files.h"
#include "platform/random.h"

namespace {

constexpr const char* strategy_kind = "red";
// A wave that runs this long has enemies that never arrive anywhere; the run stops there.
constexpr int64_t frame_limit = 2'000'000;

// The path from the entrance as enemies walk it, the exit included, without repeats.
std::vector<Pos> walk_path(const Map& map) {
    std::vector<Pos> path;
    std::set<std::pair<int64_t, int64_t>> seen;
    Pos p = *map.entrance;
    while (seen.insert({p.x, p.y}).second) {
        path.push_back(p);
        if (map.exit && p == *map.exit) break;
        p = step_from(map, p);
    }
    return path;
}

// Floor cells beside the path, in the order the strategy fills them.
std::vector<Pos> tower_sites(const Map& map, const std::vector<Pos>& path) {
    static const Pos around[] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}, {1, -1}, {1, 1}, {-1, 1}, {-1, -1}};
    std::vector<Pos> sites;
    for (const Pos& p : path) {
        for (const Pos& d : around) {
            const Pos q{p.x + d.x, p.y + d.y};
            if (!map.has_cell(q.x, q.y) || map.at(q) != Tile::floor) continue;
            if (std::find(sites.begin(), sites.end(), q) == sites.end()) sites.push_back(q);
        }
    }
    return sites;
}

// The pixel a click on the middle of a tile gives.
void click_tile(Pos tile) {
    create_tower(static_cast<int>(offset_l + tile_size / 2 + tile.x * tile_size + tile_size / 2),
                 static_cast<int>(offset_u + tile.y * tile_size + tile_size / 2));
}

void spend_all(const std::vector<Pos>& sites, size_t& next_site) {
    tower_type = strategy_kind;
    while (data.money >= tower_price && next_site < sites.size()) click_tile(sites[next_site++]);
    for (bool bought = true; bought;) {
        bought = false;
        for (const Tower& t : data.towers) {
            if (t.level < t.max_level && data.money >= t.upgrade_cost) {
                click_tile(t.pos());
                bought = true;
                break;
            }
        }
    }
}

struct Result {
    int level = 0;
    size_t path_tiles = 0;
    size_t sites = 0;
    int64_t waves_survived = 0;
    int64_t core = 0;
    int64_t score = 0;
    size_t towers = 0;
    int64_t kills = 0;
    int64_t frames = 0;
    bool stuck = false;
    bool unplayable = false;
};

Result play(int level, const KindList& kinds, SDL_Surface* scratch) {
    Result r;
    r.level = level;
    reset_state();
    mode = "campaign";
    data.level = level;
    new_wave(kinds);  // as the gameplay loop's entry does
    if (!parse_map(level)) {
        r.unplayable = true;
        return r;
    }
    const std::vector<Pos> path = walk_path(*game_map);
    const std::vector<Pos> sites = tower_sites(*game_map, path);
    r.path_tiles = path.size();
    r.sites = sites.size();
    size_t next_site = 0;
    const EnemyImages no_images;

    while (data.wave <= 10 && data.core > 0 && !r.stuck) {
        spend_all(sites, next_site);
        wave_active = true;  // the wave button
        int64_t frames = 0;
        while (wave_active && data.core > 0) {
            blit_enemies(scratch, no_images, enemies);
            const int64_t money_before = data.money;
            blit_shots(scratch, data.towers);
            r.kills += data.money - money_before;
            if (std::all_of(active_enemies.begin(), active_enemies.end(), [](const auto& e) { return e->dead(); })) {
                wave_active = false;
                active_enemies = EnemyList{};
                data.wave += 1;
                new_wave(kinds);
                if (data.core > 0) r.waves_survived += 1;
                break;
            }
            for (const auto& e : active_enemies) e->move_forward();
            if (++frames > frame_limit) r.stuck = true;
            if (r.stuck) break;
        }
        r.frames += frames;
    }
    r.core = data.core;
    r.score = data.score;
    r.towers = data.towers.size();
    return r;
}

KindList enemy_kinds() {
    std::string why;
    KindList kinds;
    if (auto names = list_folder("./assets/tiles/enemy", &why)) {
        for (const std::string& name : *names) {
            if (name.size() > 4) kinds.push_back(name.substr(0, name.size() - 4));
        }
    }
    std::sort(kinds.begin(), kinds.end());  // the folder's own order differs between file systems
    return kinds;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder holding assets> [seed] [runs] [level ...]\n", argv[0]);
        return 2;
    }
    if (chdir(argv[1]) != 0) {
        std::perror(argv[1]);
        return 2;
    }
    const uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 28;
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 20;
    std::vector<int> levels;
    for (int i = 4; i < argc; ++i) levels.push_back(std::atoi(argv[i]));
    if (levels.empty()) {
        for (int l = 1; l <= 10; ++l) levels.push_back(l);
    }
    const KindList kinds = enemy_kinds();
    if (kinds.empty()) {
        std::fprintf(stderr, "balance: no enemy images under ./assets/tiles/enemy\n");
        return 1;
    }
    SurfacePtr scratch(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888));
    if (!scratch) {
        std::fprintf(stderr, "balance: %s\n", SDL_GetError());
        return 1;
    }

    // One game per seed, seeds seed .. seed + runs - 1 for every map, so that maps are compared
    // on the same draws where their games run alike.
    std::printf("seed %llu, %d games per map, towers \"%s\"\n\n", static_cast<unsigned long long>(seed), runs,
                strategy_kind);
    std::printf("| map | path tiles | tower sites | waves survived: mean (min-max) | won | core left | score | kills |\n");
    std::printf("|---|---|---|---|---|---|---|---|\n");
    for (int level : levels) {
        Result sum;
        int64_t least = 11, most = -1;
        int won = 0, stuck = 0;
        bool unplayable = false;
        for (int run = 0; run < runs; ++run) {
            SeededRandom random(seed + static_cast<uint64_t>(run));
            set_random_source(&random);
            const Result r = play(level, kinds, scratch.get());
            set_random_source(nullptr);
            if (r.unplayable) {
                unplayable = true;
                break;
            }
            sum.path_tiles = r.path_tiles;
            sum.sites = r.sites;
            sum.waves_survived += r.waves_survived;
            sum.core += std::max<int64_t>(r.core, 0);
            sum.score += r.score;
            sum.kills += r.kills;
            least = std::min(least, r.waves_survived);
            most = std::max(most, r.waves_survived);
            won += r.waves_survived == 10 ? 1 : 0;
            stuck += r.stuck ? 1 : 0;
        }
        if (unplayable) {
            std::printf("| %d | unplayable | | | | | | |\n", level);
            continue;
        }
        const double n = runs;
        std::printf("| %d | %zu | %zu | %.1f (%lld-%lld)%s | %d/%d | %.1f | %.0f | %.0f |\n", level, sum.path_tiles,
                    sum.sites, static_cast<double>(sum.waves_survived) / n, static_cast<long long>(least),
                    static_cast<long long>(most), stuck ? " stuck" : "", won, runs,
                    static_cast<double>(sum.core) / n, static_cast<double>(sum.score) / n,
                    static_cast<double>(sum.kills) / n);
        std::fflush(stdout);
    }
    return 0;
}
