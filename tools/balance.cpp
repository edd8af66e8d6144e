// balance: plays the whole campaign headless, level 1 to 10 in a row, the way a player does:
// towers, money and core carry over from one map to the next, and a tower keeps its tile whatever
// the next map holds there. Several strategies, many seeds; per level it prints how many runs end
// there, the core a level costs and the towers standing. A yardstick for map design.
//
//   balance <folder holding assets> [first seed] [runs] [strategy ...]
//
// The frames run through the game's own rules step (spawn gate, firing, wave close, level
// advance, movement), without drawing and without waiting. Before each
// wave the strategy clicks tiles as a player would (create_tower: placements and upgrades).
// docs/balance.md describes the strategies and holds the current table.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
#include "rules/step.h"
#include "rules/waves.h"
#include "view/assets.h"
#include "view/board.h"
#include "view/frame_cache.h"
#include "platform/files.h"
#include "platform/random.h"

namespace {

constexpr int levels = 10;
// A wave that runs this long has enemies that never arrive anywhere; the run stops there.
constexpr int64_t frame_limit = 2'000'000;
// Mean damage an upgrade adds: bonus 1..5 drawn with weights 0.4, 0.2, 0.2, 0.1, 0.1.
constexpr double upgrade_bonus = 2.1;

// Whether a tower at t with this range acquires an enemy standing on p.
bool reaches(Pos t, Pos p, int64_t range) {
    const int64_t d = (p.x - t.x) * (p.x - t.x) + (p.y - t.y) * (p.y - t.y);
    return d > 0 && d <= range;
}

// Path cells a tower at t with this range would acquire an enemy on.
int64_t cover(const std::vector<Pos>& path, Pos t, int64_t range) {
    return std::count_if(path.begin(), path.end(), [&](const Pos& p) { return reaches(t, p, range); });
}

const Tower* tower_at(Pos p) {
    for (const Tower& t : data.towers) {
        if (t.pos() == p) return &t;
    }
    return nullptr;
}

// Free floor inside the board's click region (columns 0-18, rows 1-19).
std::vector<Pos> free_sites(const Map& map) {
    std::vector<Pos> sites;
    for (int64_t row = 1; row < map_size; ++row) {
        for (int64_t column = 0; column < map_size - 1; ++column) {
            const Pos p{column, row};
            if (map.has_cell(column, row) && map.at(p) == Tile::floor && !tower_at(p)) sites.push_back(p);
        }
    }
    return sites;
}

// The pixel a click on the middle of a tile gives.
void click_tile(Pos tile) {
    const SDL_Point at = tile_middle(tile);
    create_tower(at.x, at.y);
}

bool place(const char* kind, Pos site) {
    tower_type = kind;
    const size_t before = data.towers.size();
    click_tile(site);
    return data.towers.size() > before;
}

// Spread: level-1 "red" towers on every floor cell that reaches the path, the cell reaching the
// most path cells that no tower reaches yet first; with no such cell left, upgrade the red towers
// that reach the path, the one reaching most first.
void spread(const std::vector<Pos>& path) {
    for (;;) {
        if (data.money < tower_price) break;
        std::vector<int> reached(path.size(), 0);
        for (const Tower& t : data.towers) {
            for (size_t i = 0; i < path.size(); ++i) reached[i] += reaches(t.pos(), path[i], t.range);
        }
        Pos best{};
        double best_value = 0;
        for (const Pos& s : free_sites(*game_map)) {
            double value = 0;
            for (size_t i = 0; i < path.size(); ++i) {
                if (reaches(s, path[i], 2)) value += 1.0 / (1 + reached[i]);
            }
            if (value > best_value) best_value = value, best = s;
        }
        if (best_value <= 0 || !place("red", best)) break;
    }
    for (bool bought = true; bought;) {
        bought = false;
        const Tower* best = nullptr;
        for (const Tower& t : data.towers) {
            if (t.type != "red" || t.level >= t.max_level || cover(path, t.pos(), t.range + 1) == 0) continue;
            if (!best || cover(path, t.pos(), t.range + 1) > cover(path, best->pos(), best->range + 1)) best = &t;
        }
        if (best && data.money >= best->upgrade_cost) {
            click_tile(best->pos());
            bought = true;
        }
    }
}

// Few, hard: three "white" towers on the floor cells whose fully upgraded reach covers the most
// path; then each is upgraded to its top level, saving up for it, before one more is placed.
void hard(const std::vector<Pos>& path) {
    constexpr int few = 3;
    for (;;) {
        const Tower* open = nullptr;
        int reaching = 0;
        for (const Tower& t : data.towers) {
            if (cover(path, t.pos(), 4) == 0) continue;
            ++reaching;
            if (!open && t.type == "white" && t.level < t.max_level) open = &t;
        }
        if (open && reaching >= few) {
            if (data.money < open->upgrade_cost) return;
            click_tile(open->pos());
            continue;
        }
        Pos best{};
        int64_t most = 0;
        for (const Pos& s : free_sites(*game_map)) {
            const int64_t c = cover(path, s, 4);
            if (c > most) most = c, best = s;
        }
        if (most == 0 || !place("white", best)) return;
    }
}

// Greedy: every purchase goes where it adds the most path covered times damage per money spent:
// a new tower of any kind on any free floor cell, or an upgrade of any tower.
void greedy(const std::vector<Pos>& path) {
    for (;;) {
        double best_value = 0;
        Pos best{};
        const char* kind = nullptr;  // nullptr: an upgrade
        for (const Tower& t : data.towers) {
            if (t.level >= t.max_level || data.money < t.upgrade_cost) continue;
            const double gain = (static_cast<double>(t.damage) + upgrade_bonus) *
                                    static_cast<double>(cover(path, t.pos(), t.range + 1)) -
                                static_cast<double>(t.damage * cover(path, t.pos(), t.range));
            const double value = gain / static_cast<double>(t.upgrade_cost);
            if (value > best_value) best_value = value, best = t.pos(), kind = nullptr;
        }
        if (data.money >= tower_price) {
            for (const Pos& s : free_sites(*game_map)) {
                for (const TowerKind& k : tower_kinds) {
                    const double value =
                        static_cast<double>(k.damage * cover(path, s, k.range)) / static_cast<double>(tower_price);
                    if (value > best_value) best_value = value, best = s, kind = k.name;
                }
            }
        }
        if (best_value <= 0) return;
        if (kind) {
            if (!place(kind, best)) return;
        } else {
            const int64_t money = data.money;
            click_tile(best);
            if (data.money == money) return;
        }
    }
}

// Newcomer: every purchase is drawn at random, from the run's random source, among the ones
// that reach the road: a new tower of any kind on a free floor cell whose reach touches it, or an
// upgrade of a tower that reaches it once upgraded. Buys until nothing of that kind is affordable.
void newcomer(const std::vector<Pos>& path) {
    struct Purchase {
        Pos site;
        const char* kind;  // nullptr: an upgrade
    };
    for (;;) {
        std::vector<Purchase> open;
        for (const Tower& t : data.towers) {
            if (t.level < t.max_level && data.money >= t.upgrade_cost && cover(path, t.pos(), t.range + 1) > 0) {
                open.push_back({t.pos(), nullptr});
            }
        }
        if (data.money >= tower_price) {
            for (const Pos& s : free_sites(*game_map)) {
                for (const TowerKind& k : tower_kinds) {
                    if (cover(path, s, k.range) > 0) open.push_back({s, k.name});
                }
            }
        }
        if (open.empty()) return;
        const Purchase& p = open[static_cast<size_t>(rng().randrange(0, static_cast<int64_t>(open.size())))];
        const int64_t money = data.money;
        if (p.kind) {
            place(p.kind, p.site);
        } else {
            click_tile(p.site);
        }
        if (data.money == money) return;
    }
}

// Cheap: the cheapest purchase that reaches the most road once bought. Between equals the kind
// the selector shows first wins (a newcomer's selector starts on white), then the other kinds in
// the selector's order, then upgrades; sites in reading order.
void cheap_from(const std::vector<Pos>& path, const char* first) {
    for (;;) {
        int64_t best_price = 0, best_reach = 0;
        Pos best{};
        const char* kind = nullptr;  // nullptr: an upgrade
        const auto consider = [&](int64_t price, int64_t reach, Pos site, const char* k) {
            if (reach == 0 || data.money < price) return;
            if (best_reach == 0 || price < best_price || (price == best_price && reach > best_reach)) {
                best_price = price, best_reach = reach, best = site, kind = k;
            }
        };
        if (data.money >= tower_price) {
            std::vector<const TowerKind*> order;
            for (const TowerKind& k : tower_kinds) {
                if (std::strcmp(k.name, first) == 0) order.insert(order.begin(), &k);
                else order.push_back(&k);
            }
            for (const TowerKind* k : order) {
                for (const Pos& s : free_sites(*game_map)) consider(tower_price, cover(path, s, k->range), s, k->name);
            }
        }
        for (const Tower& t : data.towers) {
            if (t.level < t.max_level) consider(t.upgrade_cost, cover(path, t.pos(), t.range + 1), t.pos(), nullptr);
        }
        if (best_reach == 0) return;
        const int64_t money = data.money;
        if (kind) {
            place(kind, best);
        } else {
            click_tile(best);
        }
        if (data.money == money) return;
    }
}

void cheap(const std::vector<Pos>& path) { cheap_from(path, "white"); }
void cheap_red(const std::vector<Pos>& path) { cheap_from(path, "red"); }

struct Strategy {
    const char* name;
    void (*spend)(const std::vector<Pos>& path);
};

constexpr Strategy strategies[] = {{"spread", spread},     {"hard", hard},          {"greedy", greedy},
                                   {"newcomer", newcomer}, {"cheap", cheap}, {"cheap-red", cheap_red}};

// What one run did on each level it reached.
struct LevelResult {
    int64_t core_lost = 0;
    size_t towers = 0;  // standing when the level ended
};

struct Run {
    std::vector<LevelResult> levels;  // one per level reached
    bool won = false;
    bool stuck = false;
};

// One wave from the wave button to its close, frame by frame through the rules step, which
// also advances the level and reads its map after the tenth wave. False when the wave never
// closes or the next map cannot be played.
bool play_wave(const KindList& kinds) {
    StepReport report;
    start_next_wave();
    for (int64_t frame = 0; frame < frame_limit; ++frame) {
        if (!rules_step(kinds, report)) return false;
        if (!wave_active || data.core <= 0) return true;  // closed, or the end test of the next frame
    }
    return false;
}

// Which towers a strategy sells at a new level, before it spends.
enum class Sells { none, beside_no_road, reaching_no_road };

// beside_no_road: every tower the panel counts (no road tile among its eight neighbours);
// reaching_no_road: only those whose own reach, as upgraded, touches no road cell.
void sell_stranded(Sells sells, const std::vector<Pos>& path) {
    std::vector<Pos> tiles;
    for (const Tower& t : data.towers) {
        const bool sell = sells == Sells::beside_no_road ? stranded(t) : cover(path, t.pos(), t.range) == 0;
        if (sell) tiles.push_back(t.pos());
    }
    for (const Pos& p : tiles) sell_tower(p);
}

Run play_campaign(const Strategy& strategy, Sells sells, const KindList& kinds) {
    Run run;
    reset_state();
    mode = Mode::campaign;
    new_wave(kinds);  // as the gameplay loop's entry does
    if (!new_map()) {
        run.stuck = true;
        return run;
    }
    while (!campaign_finished() && data.core > 0) {
        const int64_t level = data.level;
        const std::vector<Pos> path = route_from_entrance(*game_map);
        const int64_t core_before = data.core;
        if (sells != Sells::none && level > 1) sell_stranded(sells, path);
        const auto level_ends = [&] {
            run.levels.push_back({core_before - std::max<int64_t>(data.core, 0), data.towers.size()});
        };
        while (data.level == level && data.core > 0) {
            strategy.spend(path);
            if (!play_wave(kinds)) {
                if (data.level != level) level_ends();  // the next level's map cannot be played
                run.stuck = true;
                return run;
            }
        }
        level_ends();
    }
    run.won = data.core > 0 && campaign_finished();
    return run;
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

double median(std::vector<int64_t> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t h = v.size() / 2;
    return v.size() % 2 ? static_cast<double>(v[h]) : static_cast<double>(v[h - 1] + v[h]) / 2;
}

void print_table(const std::string& name, const std::vector<Run>& runs) {
    size_t won = 0, stuck = 0;
    for (const Run& r : runs) won += r.won, stuck += r.stuck;
    std::printf("### %s: campaign won in %zu of %zu runs (%.0f %%)%s\n\n", name.c_str(), won, runs.size(),
                100.0 * static_cast<double>(won) / static_cast<double>(runs.size()), stuck ? ", some stuck" : "");
    std::printf("| level | runs reaching | end there | lose a core | core lost: mean | median | towers standing |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    for (size_t level = 0; level < levels; ++level) {
        std::vector<int64_t> lost;
        size_t ended = 0;
        double towers = 0;
        for (const Run& r : runs) {
            if (r.levels.size() <= level) continue;
            lost.push_back(r.levels[level].core_lost);
            towers += static_cast<double>(r.levels[level].towers);
            ended += r.levels.size() == level + 1 && !r.won;
        }
        if (lost.empty()) {
            std::printf("| %zu | 0 | | | | | |\n", level + 1);
            continue;
        }
        double sum = 0;
        for (int64_t l : lost) sum += static_cast<double>(l);
        const double n = static_cast<double>(lost.size());
        const auto losing = std::count_if(lost.begin(), lost.end(), [](int64_t l) { return l > 0; });
        std::printf("| %zu | %zu | %.0f %% | %.0f %% | %.1f | %.0f | %.1f |\n", level + 1, lost.size(),
                    100.0 * static_cast<double>(ended) / n, 100.0 * static_cast<double>(losing) / n, sum / n,
                    median(lost), towers / n);
    }
    std::printf("\n");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder holding assets> [first seed] [runs] [strategy[+sell|+sell-unreaching] ...]\n", argv[0]);
        return 2;
    }
    if (chdir(argv[1]) != 0) {
        std::perror(argv[1]);
        return 2;
    }
    const uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 28;
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 100;
    // A strategy named with "+sell" also sells, at every new level, the towers beside no road;
    // with "+sell-unreaching" only those whose own reach touches no road.
    struct Choice {
        const Strategy* strategy;
        Sells sells;
        std::string name;
    };
    std::vector<Choice> chosen;
    for (int i = 4; i < argc; ++i) {
        const std::string name = argv[i];
        const size_t plus = name.find('+');
        const std::string base = name.substr(0, plus);
        const std::string suffix = plus == std::string::npos ? "" : name.substr(plus);
        Sells sells = Sells::none;
        if (suffix == "+sell") sells = Sells::beside_no_road;
        if (suffix == "+sell-unreaching") sells = Sells::reaching_no_road;
        if (!suffix.empty() && sells == Sells::none) continue;
        for (const Strategy& s : strategies) {
            if (base == s.name) chosen.push_back({&s, sells, name});
        }
    }
    if (argc <= 4) {
        for (const Strategy& s : strategies) chosen.push_back({&s, Sells::none, s.name});
    }
    const KindList kinds = enemy_kinds();
    if (kinds.empty()) {
        std::fprintf(stderr, "balance: no enemy images under ./assets/tiles/enemy\n");
        return 1;
    }
    std::printf("seeds %llu to %llu, one campaign per seed and strategy\n\n", static_cast<unsigned long long>(seed),
                static_cast<unsigned long long>(seed) + static_cast<unsigned long long>(runs) - 1);
    for (const Choice& choice : chosen) {
        std::vector<Run> results;
        for (int run = 0; run < runs; ++run) {
            SeededRandom random(seed + static_cast<uint64_t>(run));
            set_random_source(&random);
            results.push_back(play_campaign(*choice.strategy, choice.sells, kinds));
            set_random_source(nullptr);
        }
        print_table(choice.name, results);
    }
    return 0;
}
