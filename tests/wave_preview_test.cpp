// What the panel promises of the next wave against what then spawns, over many seeds and every
// tactic; and what a tower's next level is said to give against what its upgrade gives.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "gfx/text.h"
#include "rules/waves.h"
#include "rules/wave_preview.h"
#include "units_fixture.h"
#include "view/panel.h"

using namespace units;

namespace {

const KindList five_kinds = {"ant", "bat", "cat", "dog", "eel"};
const KindList two_kinds = {"ant", "bat"};  // five draws from two fall on one kind often

class WavePreviewTest : public UnitsTest {};

bool panel_says(const PanelFacts& facts, const std::string& text) {
    for (const PanelLine& line : panel_picture(play_layout().panel, facts).lines) {
        if (line.text == text) return true;
    }
    return false;
}

// Every enemy of the queue let in by the real gate: a fresh enemy's counter reads 0, so without
// movement one enters per call.
void spawn_whole_queue() {
    while (!enemies.empty()) spawn_enemy(enemies);
}

// Seeds give every tactic before and during the call, compositions of repeated kinds, first
// waves (no composition yet) and the 11th wave of a level's close.
TEST_F(WavePreviewTest, ThePreviewIsWhatSpawnsOverManySeeds) {
    test_surface();  // the panel's font
    std::set<std::string> tactics_seen;
    int one_kind_from_many = 0;
    for (uint64_t seed = 1; seed <= 1000; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        reset_state();
        game_map = fixture_map(1);
        SeededRandom random(seed);
        RandomScope scope(random);
        data.level = 1 + static_cast<int64_t>(seed % 7);
        const int calls = 1 + static_cast<int>(seed % 4);
        // The queue is drawn from the composition that the call before the last one drew.
        std::string during_last, tactic_of_composition;
        for (int i = 0; i < calls; ++i) {
            data.wave = 1 + static_cast<int64_t>((seed + i) % 11);
            tactic_of_composition = during_last;
            during_last = tactic_kind(tactic).name;
            new_wave(seed % 2 ? five_kinds : two_kinds);
        }
        tactics_seen.insert(tactic_kind(tactic).name);
        const WavePreview preview = wave_preview();
        const PanelFacts facts = panel_facts(std::nullopt, Refusal{});

        wave_active = true;
        spawn_whole_queue();
        std::set<std::string> kinds;
        int64_t low = INT64_MAX, high = 0;
        for (const auto& enemy : active_enemies) {
            kinds.insert(enemy->type);
            low = std::min(low, enemy->health);
            high = std::max(high, enemy->health);
        }
        EXPECT_EQ(preview.enemies, static_cast<int64_t>(active_enemies.size()));
        EXPECT_EQ(preview.kinds, static_cast<int64_t>(kinds.size()));
        EXPECT_GE(low, preview.health_low);
        EXPECT_LE(high, preview.health_high);
        EXPECT_EQ(preview.tough, tactic == Tactic::large_hp);
        const std::string kinds_words = kinds.size() == 1 ? "one kind" : std::to_string(kinds.size()) + " kinds";
        EXPECT_TRUE(panel_says(facts, std::to_string(active_enemies.size()) + " enemies, " + kinds_words));
        if (tactic_of_composition == "few-of-many" && kinds.size() == 1) ++one_kind_from_many;
    }
    EXPECT_EQ(tactics_seen.size(), 3u);
    // The case that misled players: five draws that fell on one kind. It must have come up.
    EXPECT_GT(one_kind_from_many, 0);
}

// Kinds are counted by name however the queue came to be: repeats, order, and more kinds than
// any rule draws (a queue from elsewhere).
TEST_F(WavePreviewTest, KindsAreCountedByName) {
    struct Case {
        KindList queue;
        int64_t kinds;
    };
    KindList many;
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 20; ++i) many.push_back("kind" + std::to_string(i));
    }
    const Case cases[] = {
        {{}, 0}, {{"ant"}, 1}, {{"ant", "ant", "ant"}, 1}, {{"ant", "bat", "ant", "cat", "bat"}, 3}, {many, 20},
    };
    for (const Case& c : cases) {
        enemies = c.queue;
        EXPECT_EQ(wave_preview().kinds, c.kinds) << c.queue.size() << " queued";
        EXPECT_EQ(wave_preview().enemies, static_cast<int64_t>(c.queue.size()));
    }
}

// The range of health is exact: its ends are drawn too, for a wave of each strength.
TEST_F(WavePreviewTest, TheHealthRangeIsReachedAtBothEnds) {
    for (const Tactic t : {Tactic::many_of_one, Tactic::large_hp}) {
        SCOPED_TRACE(tactic_kind(t).name);
        reset_state();
        game_map = fixture_map(1);
        data.level = 3;
        data.wave = 4;
        tactic = t;
        const WavePreview preview = wave_preview();
        enemies = KindList(2, "ant");
        const int64_t scale = tactic_kind(t).health_scale;
        ScriptedRandom script({preview.health_low / scale, preview.health_high / scale});
        RandomScope scope(script);
        spawn_whole_queue();
        ASSERT_EQ(active_enemies.size(), 2u);
        EXPECT_EQ(active_enemies[0]->health, preview.health_low);
        EXPECT_EQ(active_enemies[1]->health, preview.health_high);
    }
}

// The next level's numbers, for every kind at every level, against its real upgrades: every
// damage the upgrade gives lies in the promised range, both ends come up, the reach is the
// promised one, and "reaches more" means the tiles in reach grow.
TEST_F(WavePreviewTest, TheUpgradePreviewIsWhatTheUpgradeGives) {
    const auto tiles = [](int64_t range) {
        int n = 0;
        for (int dy = -3; dy <= 3; ++dy) {
            for (int dx = -3; dx <= 3; ++dx) n += (dx * dx + dy * dy > 0 && dx * dx + dy * dy <= range) ? 1 : 0;
        }
        return n;
    };
    for (const TowerKind& kind : tower_kinds) {
        for (int64_t level = 1; level <= kind.max_level; ++level) {
            SCOPED_TRACE(testing::Message() << kind.name << " level " << level);
            std::set<int64_t> damages;
            for (uint64_t seed = 1; seed <= 60; ++seed) {
                reset_state();
                data.money = 1000000;
                Tower tower(Pos{3, 3}, kind.name);
                SeededRandom random(seed);
                RandomScope scope(random);
                while (tower.level < level) tower.upgrade();
                const UpgradePreview p = upgrade_preview(tower);
                ASSERT_EQ(p.possible, level < kind.max_level);
                if (!p.possible) continue;
                const int64_t range_before = tower.range;
                tower.upgrade();
                damages.insert(tower.damage - (p.damage_low - 1));
                EXPECT_GE(tower.damage, p.damage_low);
                EXPECT_LE(tower.damage, p.damage_high);
                EXPECT_EQ(tower.range, p.range);
                EXPECT_EQ(p.reaches_more, tiles(tower.range) > tiles(range_before));
            }
            if (level < kind.max_level) {
                EXPECT_EQ(*damages.begin(), 1) << "the low end never came up";
                EXPECT_EQ(*damages.rbegin(), max_upgrade_bonus) << "the high end never came up";
            }
        }
    }
    // The case players met: white 1 to 2 costs 20 and reaches no further.
    reset_state();
    EXPECT_FALSE(upgrade_preview(Tower(Pos{3, 3}, "white")).reaches_more);
    EXPECT_TRUE(upgrade_preview(Tower(Pos{3, 3}, "blue")).reaches_more);
}

}  // namespace
