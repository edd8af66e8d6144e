// Cost of a frame and of entering play, side by side in one run, on SDL's dummy video driver.
// Every result is also printed as a multiple of the bare frame (fill and flip), the floor
// under every frame, so that runs on different machines can be compared.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "rules/colors.h"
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
#include "app/main_menu.h"
#include "platform/clock.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/window.h"

namespace {

SDL_Surface* window_surface = nullptr;

// Frames run back to back: the 60-per-second cap would only measure the wait.
class NoWaitClock : public FrameClock {
public:
    void start() override {}
    void tick(int) override {}
    void pause_ms(uint32_t) override {}
    void idle() override {}
};

// A board whose whole clickable area (columns 0-18, rows 1-19) is floor, so a tower can stand
// on each of its 361 cells; the path runs along the top row from the entrance in the left
// corner to the exit in the right one.
const char* const full_board_map =
    "v>>>>>>>>>>>>>>>>>>^\n"
    "....................\n" "....................\n" "....................\n" "....................\n"
    "....................\n" "....................\n" "....................\n" "....................\n"
    "....................\n" "....................\n" "....................\n" "....................\n"
    "....................\n" "....................\n" "....................\n" "....................\n"
    "....................\n" "....................\n" "....................\n";

struct SavedEnemy {
    int64_t x, y, health, last_action;
};

// A scene of play, put back to where it started before every timed frame, so that every
// iteration times the same frame: enemies where they stood, towers ready to fire again.
class Scene {
public:
    void snapshot() {
        enemies_.clear();
        for (const auto& e : active_enemies) enemies_.push_back({e->x, e->y, e->health, e->last_action});
        tower_actions_.clear();
        for (const Tower& t : data.towers) tower_actions_.push_back(t.last_action);
    }
    void restore(bool drop_targets) {
        for (size_t i = 0; i < enemies_.size(); ++i) {
            Enemy& e = *active_enemies[i];
            e.x = enemies_[i].x;
            e.y = enemies_[i].y;
            e.health = enemies_[i].health;
            e.last_action = enemies_[i].last_action;
        }
        for (size_t i = 0; i < tower_actions_.size(); ++i) {
            data.towers[i].last_action = tower_actions_[i];
            if (drop_targets) data.towers[i].current_enemy = nullptr;
        }
        wave_active = true;
    }

private:
    std::vector<SavedEnemy> enemies_;
    std::vector<int64_t> tower_actions_;
};

bool enter_campaign(Play& play, int64_t level) {
    reset_state();
    mode = Mode::campaign;
    data.level = level;
    return enter_play(window_surface, play);
}

// Campaign map 1 a few seconds into its first wave: three towers beside the path and five
// enemies walking it.
bool build_early_scene(Play& play, Scene& scene) {
    if (!enter_campaign(play, 1)) return false;
    for (int x : {3, 7, 11}) data.towers.emplace_back(Pos{x, 1}, "white");
    Pos at = *game_map->entrance;
    for (int i = 0; i < 15; ++i) {
        if (i % 3 == 0) active_enemies.push_back(std::make_shared<Enemy>(at, play.assets.enemy_types[0]));
        at = step_from(*game_map, at);
    }
    for (Tower& t : data.towers) t.last_action = 4;
    enemies = KindList{};
    scene.snapshot();
    return true;
}

// The heaviest frame any play can reach, and more: a tower of the highest level on every cell
// that takes one, 209 living enemies over the whole board, every tower losing its target, finding
// a new one and firing in the same frame, every enemy due to step, and long HUD numbers.
bool build_heaviest_scene(Play& play, Scene& scene) {
    if (!enter_campaign(play, 1)) return false;
    std::string why;
    std::optional<Map> map = read_map_text(full_board_map, &why);
    if (!map || !(why = check_playable(*map)).empty()) {
        std::fprintf(stderr, "vorrel_bench: the full board map is not playable: %s\n", why.c_str());
        return false;
    }
    game_map = std::move(map);
    for (int64_t y = 1; y <= 19; ++y) {
        for (int64_t x = 0; x <= 18; ++x) {
            Tower& t = data.towers.emplace_back(Pos{x, y}, tower_kinds[static_cast<size_t>(x + y) % tower_kind_count].name);
            t.range += t.max_level - 1;
            t.level = t.max_level;
            t.damage += t.max_level;
            t.upgrade_cost = t.original_cost * t.level * (t.level + 1) / 2;
        }
    }
    // Every other cell of the board (200), then nine more on the top row's path.
    const KindList& kinds = play.assets.enemy_types;
    auto add_enemy = [&](int64_t x, int64_t y) {
        auto e = std::make_shared<Enemy>(Pos{x, y}, kinds[active_enemies.size() % kinds.size()]);
        e->health = int64_t{1} << 40;
        e->last_action = 3 * game_speed;
        active_enemies.push_back(e);
    };
    for (int64_t y = 0; y < 20; ++y) {
        for (int64_t x = 0; x < 20; ++x) {
            if ((x + y) % 2 == 1) add_enemy(x, y);
        }
    }
    for (int64_t x = 0; x < 18; x += 2) add_enemy(x, 0);
    for (Tower& t : data.towers) t.last_action = game_speed;
    enemies = KindList{};
    data.level = 1234;
    data.wave = 5678;
    data.money = 9876543210;
    data.core = 123456789012;
    data.score = 345678901234;
    scene.snapshot();
    return true;
}

// The floor under every frame: the window's own surface filled and sent whole, as a program
// without any of the game's care would do it.
void BM_bare_frame(benchmark::State& state) {
    for (auto _ : state) {
        SDL_Surface* target = SDL_GetWindowSurface(game_window());
        SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
        SDL_UpdateWindowSurface(game_window());
    }
}

// A pass that answers a key: the arrow moves, so the menu is drawn and presented.
void BM_main_menu_pass(benchmark::State& state) {
    MainMenu menu(window_surface);
    for (auto _ : state) {
        SDL_Event down{};
        down.type = SDL_KEYDOWN;
        down.key.keysym.sym = SDLK_DOWN;
        SDL_PushEvent(&down);
        menu.pass();
    }
}

void BM_early_frame(benchmark::State& state) {
    Play play;
    Scene scene;
    if (!build_early_scene(play, scene)) return state.SkipWithError("cannot enter play");
    for (auto _ : state) {
        scene.restore(false);
        play_pass(window_surface, play);
    }
}

void BM_heaviest_frame(benchmark::State& state) {
    Play play;
    Scene scene;
    if (!build_heaviest_scene(play, scene)) return state.SkipWithError("cannot build the scene");
    int64_t fired = 0;
    for (auto _ : state) {
        scene.restore(true);
        // Score changes with every hit; money and core change too, so three HUD texts are new.
        data.money += 1;
        data.core -= 1;
        const int64_t before = data.score;
        play_pass(window_surface, play);
        fired += (data.score - before) / 10;
    }
    state.counters["shots"] = benchmark::Counter(static_cast<double>(fired), benchmark::Counter::kAvgIterations);
}

// The heaviest frame with a click on the selector in it, once per frame: the selected kind
// changes, so part of the background is drawn again (an upgrade or a placement costs the same).
void BM_heaviest_frame_click(benchmark::State& state) {
    Play play;
    Scene scene;
    if (!build_heaviest_scene(play, scene)) return state.SkipWithError("cannot build the scene");
    size_t kind = 0;
    for (auto _ : state) {
        scene.restore(true);
        data.money += 1;
        data.core -= 1;
        kind = (kind + 1) % tower_kind_count;
        tower_type = tower_kinds[kind].name;
        play_pass(window_surface, play);
    }
}

// The first frame of a new level with a tower on every cell: the whole background is drawn
// again. A new map only comes after a wave closed, so no enemy is left and nothing fires; the
// HUD shows the new wave and level.
void BM_new_map_frame(benchmark::State& state) {
    Play play;
    Scene scene;
    if (!build_heaviest_scene(play, scene)) return state.SkipWithError("cannot build the scene");
    active_enemies = EnemyList{};
    // The new level writes the save: a core the record can hold, or every write would put the
    // last one aside as unreadable.
    data.core = 30;
    Tile& corner = game_map->raw[0][0];
    const Tile entrance = corner;
    for (auto _ : state) {
        wave_active = false;
        data.wave += 1;
        corner = corner == entrance ? Tile::wall : entrance;  // a map that differs from the last
        play_pass(window_surface, play);
    }
}

void BM_heaviest_rules(benchmark::State& state) {
    Play play;
    Scene scene;
    if (!build_heaviest_scene(play, scene)) return state.SkipWithError("cannot build the scene");
    StepReport report;
    for (auto _ : state) {
        scene.restore(true);
        // Spawning, targeting and firing, the wave and level checks, movement: nothing drawn.
        if (!rules_step(play.assets.enemy_types, report)) return state.SkipWithError("the rules stopped");
    }
}

void BM_enter_play(benchmark::State& state) {
    reset_state();
    for (auto _ : state) {
        Play play;
        if (!enter_play(window_surface, play)) return state.SkipWithError("cannot enter play");
    }
}

void BM_create_map(benchmark::State& state) {
    for (auto _ : state) create_map();
}

void BM_parse_map(benchmark::State& state) {
    for (auto _ : state) {
        if (!parse_map(1)) return state.SkipWithError("cannot read map 1");
    }
}

// The record of the heaviest scene after a frame: 361 towers, each with its target. None when
// the scene cannot be built. The scene goes beyond what a save holds (wave 5678, a core above
// 30, targets of 2^40 health): those become long numbers that play can reach, or the reader
// would refuse the file.
std::optional<Record> heaviest_record() {
    Play play;
    Scene scene;
    if (!build_heaviest_scene(play, scene)) return std::nullopt;
    std::vector<Shot> shots;
    fire_towers(data.towers, shots);
    data.wave = 10;
    data.core = -data.core;
    for (Tower& t : data.towers) {
        if (t.current_enemy) t.current_enemy->health = 123456789012;
    }
    return data;
}

// A save file in a folder of its own under /tmp, removed with the folder by the destructor.
class TempSave {
public:
    TempSave() {
        char folder[] = "/tmp/vorrel-bench-XXXXXX";
        if (mkdtemp(folder)) folder_ = folder;
        path = folder_.empty() ? "" : folder_ + "/saved_data.pckl";
    }
    ~TempSave() {
        if (folder_.empty()) return;
        std::remove(path.c_str());
        rmdir(folder_.c_str());
    }
    TempSave(const TempSave&) = delete;
    TempSave& operator=(const TempSave&) = delete;
    std::string path;

private:
    std::string folder_;
};

void BM_save_record(benchmark::State& state) {
    const std::optional<Record> record = heaviest_record();
    if (!record) return state.SkipWithError("cannot build the scene");
    const TempSave save;
    if (save.path.empty()) return state.SkipWithError("cannot make a temporary folder");
    std::string error;
    for (auto _ : state) {
        if (!write_file_atomic(save.path, encode_record(*record), &error)) return state.SkipWithError(error.c_str());
    }
}

void BM_load_record(benchmark::State& state) {
    const std::optional<Record> record = heaviest_record();
    if (!record) return state.SkipWithError("cannot build the scene");
    const TempSave save;
    if (save.path.empty()) return state.SkipWithError("cannot make a temporary folder");
    std::string error;
    if (!write_file_atomic(save.path, encode_record(*record), &error)) return state.SkipWithError(error.c_str());
    for (auto _ : state) {
        const auto bytes = read_whole_file(save.path, &error);
        if (!bytes || !decode_record(*bytes, &error)) return state.SkipWithError(error.c_str());
    }
}

// A pass in which a wave closes, so that the save is written after its flip (encode, temporary
// file, fsync, rename, the folder's fsync): the heaviest scene's 361 towers, or the early scene's
// three. The heaviest's targets are let go, as the wave's enemies are dead; BM_save_record
// writes that record with its targets. Real time, since the disk's wait is the cost; the worst
// pass is kept too.
void wave_close_pass(benchmark::State& state, bool heaviest) {
    Play play;
    Scene scene;
    if (!(heaviest ? build_heaviest_scene(play, scene) : build_early_scene(play, scene))) {
        return state.SkipWithError("cannot build the scene");
    }
    data.core = 30;  // the scene's core is beyond what a save may hold
    double worst = 0;
    const EnemyList standing = active_enemies;  // the wave's close replaces the list
    for (auto _ : state) {
        active_enemies = standing;
        scene.restore(true);
        for (const auto& enemy : active_enemies) enemy->health = 0;  // the wave closes in this pass
        enemies = KindList{};  // and none enters before it
        data.wave = 5;
        const auto start = std::chrono::steady_clock::now();
        play_pass(window_surface, play);
        worst = std::max(worst, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (play.save_due || data.wave != 6) return state.SkipWithError("the wave did not close");
    }
    state.counters["worst_ms"] = worst;
}

void BM_wave_close_frame(benchmark::State& state) { wave_close_pass(state, false); }
void BM_wave_close_frame_heaviest(benchmark::State& state) { wave_close_pass(state, true); }

BENCHMARK(BM_bare_frame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_main_menu_pass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_early_frame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_heaviest_frame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_heaviest_frame_click)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_new_map_frame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_heaviest_rules)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_enter_play)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_create_map)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_parse_map)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_save_record)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_load_record)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_wave_close_frame)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_wave_close_frame_heaviest)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Real and CPU time per iteration of one benchmark, in seconds.
struct Timing {
    double real = 0;
    double cpu = 0;
};

// The console table as usual, while keeping each benchmark's time per iteration (the median
// when repetitions are asked for) for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) {
                failed.insert(run.run_name.function_name);
                continue;
            }
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Aggregate && !median) continue;
            const std::string name = run.run_name.function_name;
            if (!median && has_median.count(name)) continue;
            const double unit = benchmark::GetTimeUnitMultiplier(run.time_unit);
            times[name] = {run.GetAdjustedRealTime() / unit, run.GetAdjustedCPUTime() / unit};
            if (median) has_median.insert(name);
        }
    }
    std::map<std::string, Timing> times;
    std::set<std::string> has_median;
    std::set<std::string> failed;  // could not run: their scene was not built
};

struct Target {
    const char* name;
    double max_ratio;
};

const char* const summary_order[] = {"BM_bare_frame", "BM_main_menu_pass", "BM_early_frame",
                                     "BM_heaviest_frame", "BM_heaviest_frame_click",
                                     "BM_new_map_frame", "BM_heaviest_rules", "BM_enter_play",
                                     "BM_create_map", "BM_parse_map", "BM_save_record", "BM_load_record",
                                     "BM_wave_close_frame", "BM_wave_close_frame_heaviest"};

// Ratios are given for real time and for CPU time. On a machine shared with other work, real
// time also counts the waits for a free core; CPU time does not, so its ratios are the steadier.
void print_summary(const SummaryReporter& reporter) {
    const auto bare_it = reporter.times.find("BM_bare_frame");
    if (bare_it == reporter.times.end() || bare_it->second.real <= 0 || bare_it->second.cpu <= 0) return;
    const Timing bare = bare_it->second;
    std::printf("\n%-24s %11s %11s %9s %9s\n", "benchmark", "real (us)", "CPU (us)", "x bare", "x bare");
    std::printf("%-24s %11s %11s %9s %9s\n", "", "", "", "(real)", "(CPU)");
    for (const char* name : summary_order) {
        const auto it = reporter.times.find(name);
        if (it == reporter.times.end()) continue;
        const Timing t = it->second;
        std::printf("%-24s %11.1f %11.1f %9.3f %9.3f\n", name + 3, t.real * 1e6, t.cpu * 1e6, t.real / bare.real,
                    t.cpu / bare.cpu);
    }
    const double budget = 1.0 / 60;
    if (const auto heavy = reporter.times.find("BM_heaviest_frame"); heavy != reporter.times.end()) {
        std::printf("\nheaviest frame: %.1f%% (real) / %.1f%% (CPU) of the %.1f ms frame budget\n",
                    100 * heavy->second.real / budget, 100 * heavy->second.cpu / budget, budget * 1e3);
    }
    for (const Target& target : {Target{"BM_heaviest_frame", 1.5}, Target{"BM_early_frame", 0.5},
                                 Target{"BM_heaviest_rules", 0.25}, Target{"BM_enter_play", 50}}) {
        const auto it = reporter.times.find(target.name);
        if (it == reporter.times.end()) continue;
        const double real = it->second.real / bare.real;
        const double cpu = it->second.cpu / bare.cpu;
        std::printf("target %-15s <= %5.2f x bare: real %6.3f, CPU %6.3f  %s\n", target.name + 3, target.max_ratio,
                    real, cpu, cpu <= target.max_ratio ? "met" : "MISSED");
    }
}

}  // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    // Play writes its save at a wave's close and a new level, to "../data": the benchmark runs in
    // a folder of its own, with the source's assets, so that the save lands there.
    char folder[] = "/tmp/vorrel-bench-XXXXXX";
    const std::string assets = std::string(VORREL_SOURCE_DIR) + "/assets";
    const std::string game = mkdtemp(folder) ? std::string(folder) + "/game" : std::string();
    if (game.empty() || mkdir(game.c_str(), 0777) != 0 || symlink(assets.c_str(), (game + "/assets").c_str()) != 0 ||
        chdir(game.c_str()) != 0) {
        std::perror("vorrel_bench: cannot make its folder");
        return 1;
    }
    if (!open_game_window({width, height}, window_caption)) return 1;
    guard_event_queue();  // as the game does
    // The dummy display is smaller than the window: the frames are measured 1:1, as on a desktop
    // that holds the whole window.
    SDL_SetWindowSize(game_window(), width, height);
    window_surface = game_frame();
    NoWaitClock clock;
    set_frame_clock(&clock);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    print_summary(reporter);
    set_frame_clock(nullptr);
    close_game_window();
    if (std::system(("rm -rf '" + std::string(folder) + "'").c_str()) != 0) std::fprintf(stderr, "vorrel_bench: %s stays\n", folder);
    // A scene that no longer builds fails the run, whatever the times say.
    for (const std::string& name : reporter.failed) std::fprintf(stderr, "vorrel_bench: %s did not run\n", name.c_str());
    return reporter.failed.empty() ? 0 : 1;
}
