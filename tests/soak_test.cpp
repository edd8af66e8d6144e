// A long headless endless game through the real gameplay loop: a seeded player clicks towers
// onto the board, upgrades them and starts waves, and every few thousand frames the game is
// left, saved and continued as after a restart. Invariants are checked after every frame.
//
// The default length crosses several level changes and still suits CI under the sanitizers;
// VORREL_SOAK_FRAMES sets a longer run and VORREL_SOAK_SEED another seed (both read here only,
// never by the game).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <numeric>
#include <optional>
#include <random>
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
#include "view/assets.h"
#include "view/board.h"
#include "view/frame_cache.h"
#include "platform/files.h"
#include "platform/random.h"
#include "shell_checks.h"
#include "test_support.h"

namespace {

constexpr int default_frames = 100000;
constexpr int frames_between_saves = 2500;
constexpr uint64_t default_seed = 28;
// Every game starts with this much money, so that the run is about many levels and not about
// saving up; the player still spends it down to refusals.
constexpr int64_t starting_purse = 20000;
constexpr int path_cells_defended = 4;

int64_t env_number(const char* name, int64_t fallback) {
    const char* text = std::getenv(name);
    if (!text || !*text) return fallback;
    char* end = nullptr;
    const long long v = std::strtoll(text, &end, 10);
    return (*end == '\0' && v > 0) ? v : fallback;
}

// First difference between two records, field by field, with which towers share a target;
// empty when they are the same.
std::string record_difference(const Record& a, const Record& b) {
    const auto field = [](const char* name, int64_t x, int64_t y) {
        return x == y ? std::string() : std::string(name) + " " + std::to_string(x) + " != " + std::to_string(y);
    };
    std::string d = field("level", a.level, b.level) + field("score", a.score, b.score) +
                    field("money", a.money, b.money) + field("wave", a.wave, b.wave) + field("core", a.core, b.core) +
                    field("tower count", static_cast<int64_t>(a.towers.size()), static_cast<int64_t>(b.towers.size()));
    if (!d.empty()) return d;
    for (size_t i = 0; i < a.towers.size(); ++i) {
        const Tower& s = a.towers[i];
        const Tower& t = b.towers[i];
        d = field("x", s.x, t.x) + field("y", s.y, t.y) + (s.type == t.type ? "" : "kind " + s.type + " != " + t.type) +
            field("last_action", s.last_action, t.last_action) + field("level", s.level, t.level) +
            field("damage", s.damage, t.damage) + field("max_level", s.max_level, t.max_level) +
            field("range", s.range, t.range) + field("upgrade_cost", s.upgrade_cost, t.upgrade_cost) +
            field("original_cost", s.original_cost, t.original_cost) +
            field("has target", s.current_enemy != nullptr, t.current_enemy != nullptr);
        if (d.empty() && s.current_enemy) {
            const Enemy& e = *s.current_enemy;
            const Enemy& f = *t.current_enemy;
            d = field("target x", e.x, f.x) + field("target y", e.y, f.y) +
                (e.type == f.type ? "" : "target kind " + e.type + " != " + f.type) +
                field("target last_action", e.last_action, f.last_action) + field("target health", e.health, f.health);
        }
        for (size_t j = 0; d.empty() && j < i; ++j) {
            const bool shared_before = s.current_enemy && s.current_enemy == a.towers[j].current_enemy;
            const bool shared_after = t.current_enemy && t.current_enemy == b.towers[j].current_enemy;
            d = field(("target shared with tower " + std::to_string(j)).c_str(), shared_before, shared_after);
        }
        if (!d.empty()) return "tower " + std::to_string(i) + ": " + d;
    }
    return "";
}

// A clock that also checks, as play is entered, that a continued record is the one saved.
class SoakClock : public ScriptedClock {
public:
    void start() override {
        ScriptedClock::start();
        if (on_start) on_start();
    }
    std::function<void()> on_start;
};

class Soak {
public:
    Soak(SDL_Surface* surface, uint64_t seed, int frames) : surface_(surface), game_random_(seed), player_(seed + 1),
                                                             frames_(frames) {}

    void run() {
        clock_.on_tick = [this](int) { after_frame(); };
        clock_.on_start = [this] { entered(); };
        clock_.on_idle = [](int) { push_key(SDLK_SPACE); };  // leaves the credits of a lost game
        clock_.on_pause = [this](uint32_t) { ++games_over_; };

        start_new_game();
        while (fault_.empty() && clock_.ticks < frames_) {
            if (leaving_to_save_) {
                save_and_continue();
            } else {
                start_new_game();  // the last one was lost; the credits have been shown
            }
        }
    }

    const std::string& fault() const { return fault_; }
    int frames() const { return clock_.ticks; }
    int64_t highest_level() const { return highest_level_; }
    int saves() const { return saves_; }
    int games_over() const { return games_over_; }
    size_t towers_built() const { return towers_built_; }
    int64_t upgrades() const { return upgrades_; }

private:
    void start_new_game() {
        reset_state();
        clear_events();
        expected_.reset();
        seen_ = {};
        leaving_to_save_ = false;
        data.money = starting_purse;
        const int starts = clock_.starts;
        EXPECT_EQ(endless(surface_), Outcome::back);
        if (clock_.starts == starts) fail("endless play did not start");
    }

    // Leaves play at a save point as the quit action would, restarts the game's state as a new
    // process would have it, and continues from the file.
    void save_and_continue() {
        leaving_to_save_ = false;
        std::string error;
        if (!make_folder(save_folder, &error) || !save_record(data, &error)) return fail("saving failed: " + error);
        const std::optional<std::string> bytes = read_whole_file(save_path, &error);
        if (!bytes) return fail("the save cannot be read back: " + error);
        if (*bytes != encode_record(data)) return fail("the file does not hold the record's encoding");
        expected_ = data;
        ++saves_;

        reset_state();
        mode = Mode::endless;
        clear_events();
        const int starts = clock_.starts;
        EXPECT_EQ(continue_game(surface_), Outcome::back);
        if (clock_.starts == starts) fail("continue did not enter play");
    }

    void entered() {
        if (expected_) {
            const std::string d = record_difference(*expected_, data);
            if (!d.empty()) fail("the continued record is not the one saved: " + d);
            expected_.reset();
        }
        seen_ = data.towers;
        money_before_ = data.money;
    }

    void fail(const std::string& why) {
        if (fault_.empty()) fault_ = "frame " + std::to_string(clock_.ticks) + ": " + why;
    }

    void after_frame() {
        check_invariants();
        if (highest_level_ < data.level) highest_level_ = data.level;
        if (!fault_.empty() || clock_.ticks >= frames_) {
            push_key(SDLK_ESCAPE);
            return;
        }
        if (clock_.ticks % frames_between_saves == 0) {
            leaving_to_save_ = true;
            play();  // clicks in the same batch before the Escape are still handled
            push_key(SDLK_ESCAPE);
            return;
        }
        play();
    }

    // What the upgrades from level `from` to `to` cost, starting at the price `cost`.
    static int64_t upgrades_price(int64_t from, int64_t to, int64_t cost, int64_t original_cost) {
        int64_t paid = 0;
        for (int64_t level = from; level < to; ++level) {
            paid += cost;
            cost += original_cost * (level + 1);
        }
        return paid;
    }

    void check_invariants() {
        if (!game_map) return fail("play runs without a map");
        if (data.towers.size() < seen_.size()) return fail("a tower was removed");
        int64_t paid = 0;  // for the towers and upgrades of this frame's clicks
        for (size_t i = 0; i < data.towers.size(); ++i) {
            const Tower& tower = data.towers[i];
            const TowerKind* kind = find_tower_kind(tower.type);
            if (!kind) return fail("a tower of kind \"" + tower.type + "\"");
            if (tower.level < 1 || tower.level > kind->max_level) {
                return fail(tower.type + " tower at level " + std::to_string(tower.level));
            }
            if (i < seen_.size()) {
                const Tower& before = seen_[i];
                if (tower.pos() != before.pos() || tower.type != before.type) return fail("a tower moved");
                if (tower.level < before.level) return fail("a tower lost a level");
                upgrades_ += tower.level - before.level;
                paid += upgrades_price(before.level, tower.level, before.upgrade_cost, before.original_cost);
                continue;
            }
            paid += tower_price + upgrades_price(1, tower.level, kind->upgrade_cost, kind->upgrade_cost);
            // Built in this frame's clicks: on a floor cell of the map that is current now.
            if (!game_map->has_cell(tower.x, tower.y) || game_map->at(tower.pos()) != Tile::floor) {
                return fail("a tower was built off the floor at " + std::to_string(tower.x) + "," +
                            std::to_string(tower.y));
            }
            ++towers_built_;
        }
        for (const Tower& tower : data.towers) {
            if (!game_map->has_cell(tower.x, tower.y)) return fail("a tower stands off the grid");
        }
        seen_ = data.towers;
        // Kills come before the clicks in a pass, and each tower kills at most one enemy in it.
        const int64_t earned = data.money - money_before_ + paid;
        if (data.money < 0) return fail("money fell to " + std::to_string(data.money));
        if (earned < 0 || earned > static_cast<int64_t>(data.towers.size())) {
            return fail("money went from " + std::to_string(money_before_) + " to " + std::to_string(data.money) +
                        " with " + std::to_string(paid) + " spent");
        }
        money_before_ = data.money;
        // A target restored from the save is an enemy too, even when no wave list holds it.
        std::vector<const Enemy*> living;
        for (const auto& enemy : active_enemies) living.push_back(enemy.get());
        for (const Tower& tower : data.towers) living.push_back(tower.current_enemy.get());
        for (const Enemy* enemy : living) {
            if (enemy && !enemy->dead() && !game_map->has_cell(enemy->x, enemy->y)) {
                return fail("a living enemy off the grid at " + std::to_string(enemy->x) + "," +
                            std::to_string(enemy->y));
            }
        }
    }

    // ---- the scripted player ----

    int64_t roll(int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi)(player_); }

    // A pixel inside the tile, kept inside the board's click region.
    void click_tile(Pos tile) {
        const ClickArea board = play_layout().board_clicks;
        const int64_t x = tile_left(tile.x) + roll(0, tile_size - 1);
        const int64_t y = tile_top(tile.y) + roll(0, tile_size - 1);
        push_click(static_cast<int>(std::clamp<int64_t>(x, board.left, board.right)),
                   static_cast<int>(std::clamp<int64_t>(y, board.top, board.bottom)));
    }

    // The first cells of the enemies' walk from the entrance.
    std::vector<Pos> first_path_cells() const {
        std::vector<Pos> path;
        if (!game_map->entrance) return path;
        Pos p = *game_map->entrance;
        for (int k = 0; k < path_cells_defended; ++k) {
            path.push_back(p);
            const Pos next = step_from(*game_map, p);
            if (next == p) break;
            p = next;
        }
        return path;
    }

    static bool beside(Pos a, Pos b) { return std::abs(a.x - b.x) <= 1 && std::abs(a.y - b.y) <= 1; }

    // Mostly floor beside the first cells of the path, where a player builds to stop enemies
    // early; now and then floor beside any arrow of the map.
    std::optional<Pos> floor_to_build_on() {
        const Map& map = *game_map;
        std::vector<Pos> path;
        if (roll(0, 3) > 0) {
            path = first_path_cells();
        } else {
            for (int64_t r = 0; r < static_cast<int64_t>(map.raw.size()); ++r) {
                for (int64_t c = 0; c < static_cast<int64_t>(map.raw[static_cast<size_t>(r)].size()); ++c) {
                    if (is_path(map.at({c, r}))) path.push_back({c, r});
                }
            }
        }
        std::vector<Pos> cells;
        for (const Pos p : path) {
            for (int64_t dy = -1; dy <= 1; ++dy) {
                for (int64_t dx = -1; dx <= 1; ++dx) {
                    const Pos n{p.x + dx, p.y + dy};
                    if (map.has_cell(n.x, n.y) && map.at(n) == Tile::floor) cells.push_back(n);
                }
            }
        }
        if (cells.empty()) return std::nullopt;
        return cells[static_cast<size_t>(roll(0, static_cast<int64_t>(cells.size()) - 1))];
    }

    // Mostly a tower guarding the first cells of the path, else any tower.
    std::optional<Pos> tower_to_upgrade() {
        if (data.towers.empty()) return std::nullopt;
        std::vector<Pos> guards;
        if (roll(0, 3) > 0) {
            const std::vector<Pos> path = first_path_cells();
            for (const Tower& tower : data.towers) {
                if (std::any_of(path.begin(), path.end(), [&](Pos p) { return beside(p, tower.pos()); })) {
                    guards.push_back(tower.pos());
                }
            }
        }
        if (guards.empty()) {
            return data.towers[static_cast<size_t>(roll(0, static_cast<int64_t>(data.towers.size()) - 1))].pos();
        }
        return guards[static_cast<size_t>(roll(0, static_cast<int64_t>(guards.size()) - 1))];
    }

    void play() {
        if (!game_map) return;
        const int64_t action = roll(0, 99);
        if (action < 8) {
            if (const auto tile = floor_to_build_on()) click_tile(*tile);
        } else if (action < 14) {
            if (const auto tile = tower_to_upgrade()) click_tile(*tile);
        } else if (action < 15) {
            push_click(static_cast<int>(roll(0, width - 1)), static_cast<int>(roll(0, height - 1)));  // anywhere
        } else if (action < 16) {
            push_click(play_layout().selector_clicks.middle());  // the tower-type selector
        } else if (action < 20 && !wave_active) {
            const SDL_Point button = play_layout().wave_button_clicks.middle();
            push_click(button.x + static_cast<int>(roll(-150, 150)), button.y);  // next wave
        }
    }

    SDL_Surface* surface_;
    SeededRandom game_random_;
    RandomScope random_scope_{game_random_};
    std::mt19937_64 player_;
    SoakClock clock_;
    int frames_;

    std::string fault_;
    bool leaving_to_save_ = false;
    std::optional<Record> expected_;  // the record saved, until play is entered from it
    std::vector<Tower> seen_;         // the towers after the last frame checked
    int64_t money_before_ = 0;        // the money then

    int64_t highest_level_ = 0;
    int saves_ = 0;
    int games_over_ = 0;
    size_t towers_built_ = 0;
    int64_t upgrades_ = 0;
};

TEST(Soak, LongEndlessGameKeepsItsInvariantsThroughSavesAndContinues) {
    SandboxFolder sandbox{true};  // the save lands in a temporary folder
    SDL_Surface* surface = test_surface();
    const auto seed = static_cast<uint64_t>(env_number("VORREL_SOAK_SEED", default_seed));
    const int frames = static_cast<int>(env_number("VORREL_SOAK_FRAMES", default_frames));

    Soak soak(surface, seed, frames);
    soak.run();
    clear_events();
    reset_state();

    EXPECT_EQ(soak.fault(), "") << "seed " << seed;
    EXPECT_GE(soak.frames(), frames);
    if (frames >= frames_between_saves) {
        EXPECT_GT(soak.saves(), 0) << "no save point was reached";
    }
    EXPECT_GT(soak.towers_built(), 0u) << "the player never built";
    if (frames >= default_frames) {
        EXPECT_GE(soak.highest_level(), 3) << "a full-length run should cross several level changes";
    }
    std::printf("soak: %d frames, seed %llu, highest level %lld, %zu towers built, %lld upgrades, %d saves, "
                "%d games lost\n",
                soak.frames(), static_cast<unsigned long long>(seed), static_cast<long long>(soak.highest_level()),
                soak.towers_built(), static_cast<long long>(soak.upgrades()), soak.saves(), soak.games_over());
}

}  // namespace
