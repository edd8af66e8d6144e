// Saves of every format version the game has ever written still play. tests/support/saves holds
// one file per version, version-N.pckl, each written by the game itself in play (towers holding
// a target); each must load, through "continue", to the game written down here by hand.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/menu_actions.h"
#include "app/save_file.h"
#include "rules/config.h"
#include "rules/save_format.h"
#include "screen_test.h"

namespace fs = std::filesystem;

namespace {

uint32_t version_of(const std::string& bytes) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes.at(8 + i))) << (8 * i);
    return v;
}

std::string saves_folder() { return source_dir() + "/tests/support/saves"; }

struct TowerHeld {
    Pos tile;
    const char* kind;
    int64_t last_action, level;
    int target;  // index into the fixture's targets, -1 for none
    int64_t damage, max_level, range, upgrade_cost, original_cost;
};

struct EnemyHeld {
    Pos tile;
    const char* kind;
    int64_t last_action, health;
};

struct Fixture {
    const char* file;
    uint32_t version;
    int64_t level, score, money, wave, core;
    std::vector<EnemyHeld> targets;
    std::vector<TowerHeld> towers;
};

// What each file holds, read off the game's screen when it was written: campaign level 1, wave 1
// running, four white towers beside the road, the first two firing at one butterfly.
const Fixture fixtures[] = {
    {"version-1.pckl", 1, 1, 530, 13, 1, 30,
     {{{3, 2}, "butterfly4", 15, 1}},
     {{{3, 3}, "white", 7, 1, 0, 1, 3, 2, 20, 20},
      {{4, 3}, "white", 9, 1, 0, 1, 3, 2, 20, 20},
      {{5, 3}, "white", 9, 1, -1, 1, 3, 2, 20, 20},
      {{6, 3}, "white", 0, 1, -1, 1, 3, 2, 20, 20}}},
};

Record record_of(const Fixture& f) {
    Record r;
    r.level = f.level;
    r.score = f.score;
    r.money = f.money;
    r.wave = f.wave;
    r.core = f.core;
    EnemyList targets;
    for (const EnemyHeld& e : f.targets) targets.push_back(std::make_shared<Enemy>(e.tile, e.kind, e.last_action, e.health));
    for (const TowerHeld& t : f.towers) {
        Tower tower(t.tile, t.kind);
        tower.last_action = t.last_action;
        tower.level = t.level;
        if (t.target >= 0) tower.current_enemy = targets.at(static_cast<size_t>(t.target));
        tower.damage = t.damage;
        tower.max_level = t.max_level;
        tower.range = t.range;
        tower.upgrade_cost = t.upgrade_cost;
        tower.original_cost = t.original_cost;
        r.towers.push_back(tower);
    }
    return r;
}

using OldSavesTest = ScreenTest;

TEST_F(OldSavesTest, EveryFixtureContinuesToTheGameItHoldsAndIsWrittenBackInTheNewestVersion) {
    const uint32_t newest = version_of(encode_record(Record{}));
    for (const Fixture& f : fixtures) {
        SCOPED_TRACE(f.file);
        reset_state();
        const std::string bytes = read_bytes(saves_folder() + "/" + f.file);
        ASSERT_EQ(version_of(bytes), f.version);
        fs::create_directories(sandbox.root() + "/data");
        fs::copy_file(saves_folder() + "/" + f.file, sandbox.save_file(), fs::copy_options::overwrite_existing);

        clock.on_tick = [](int) { push_key(SDLK_ESCAPE); };
        ASSERT_EQ(continue_game(surface), Outcome::back);
        EXPECT_EQ(menu_message, "");
        ASSERT_EQ(data.towers.size(), f.towers.size());
        const Record expected = record_of(f);
        EXPECT_EQ(encode_record(data), encode_record(expected));
        // Shared targets come back shared: one enemy, whose health either tower's shot lowers.
        for (size_t i = 0; i < f.towers.size(); ++i) {
            for (size_t j = 0; j < i; ++j) {
                if (f.towers[i].target < 0 || f.towers[i].target != f.towers[j].target) continue;
                EXPECT_EQ(data.towers[i].current_enemy.get(), data.towers[j].current_enemy.get()) << i << " " << j;
            }
        }
        // Escape wrote the game back, in the newest version.
        const std::string written = read_bytes(sandbox.save_file());
        EXPECT_EQ(version_of(written), newest);
        if (f.version == newest) {
            EXPECT_EQ(written, bytes);
        }
    }
}

// Every version the writer has reached has its file here, and every file its row above: a new
// format version cannot be released without a save that proves the old ones still read.
TEST(OldSaves, EachFormatVersionUpToTheNewestHasItsFixture) {
    std::set<uint32_t> on_disk;
    for (const auto& entry : fs::directory_iterator(saves_folder())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("version-", 0) != 0) continue;
        const uint32_t version = version_of(read_bytes(entry.path().string()));
        EXPECT_EQ(name, "version-" + std::to_string(version) + ".pckl");
        bool listed = false;
        for (const Fixture& f : fixtures) listed = listed || name == f.file;
        EXPECT_TRUE(listed) << name << " has no row in fixtures";
        on_disk.insert(version);
    }
    std::set<uint32_t> released;
    for (uint32_t v = 1; v <= version_of(encode_record(Record{})); ++v) released.insert(v);
    EXPECT_EQ(on_disk, released);
}

}  // namespace
