// The save follows the game: leaving play with Escape, a wave's close and a new level write the
// record as a quit would, so that "continue" after Escape, or after the process was killed, brings
// back the game that was left.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/menu_actions.h"
#include "app/save_file.h"
#include "rules/config.h"
#include "rules/save_format.h"
#include "view/layout.h"
#include "screen_test.h"

namespace fs = std::filesystem;

namespace {

std::optional<std::string> bytes_at(const std::string& path) {
    if (!fs::is_regular_file(path)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> kept_aside(const std::string& folder) {
    std::vector<std::string> kept;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("saved_data.pckl.replaced-", 0) == 0) kept.push_back(name);
    }
    return kept;
}

// A running wave whose one enemy is dead and holds the spawn gate shut: it closes in the first pass.
void run_a_wave_that_closes_at_once() {
    wave_active = true;
    active_enemies = {std::make_shared<Enemy>(Pos{0, 2}, "imp", 1, 0)};
}

using SaveFollowsTest = ScreenTest;

// The player's round of the complaint: three towers, Escape, "continue".
TEST_F(SaveFollowsTest, EscapeWritesTheGameAndContinueBringsBackExactlyThatGame) {
    clock.on_tick = [](int tick) {
        if (tick == 1) {
            for (const Pos tile : {Pos{1, 3}, Pos{2, 3}, Pos{3, 3}}) push_click(tile_middle(tile));
        }
        if (tick == 2) push_key(SDLK_ESCAPE);
    };
    ASSERT_EQ(new_game(surface), Outcome::back);
    ASSERT_EQ(data.towers.size(), 3u);
    ASSERT_EQ(data.money, 20);
    const std::string left = encode_record(data);
    EXPECT_EQ(bytes_at(sandbox.save_file()), left) << "Escape wrote no save, or another game";
    EXPECT_EQ(menu_message, "");

    // Whatever happens to the record in memory, "continue" reads the file.
    data = Record{};
    clock.on_tick = [](int) { push_key(SDLK_ESCAPE); };
    ASSERT_EQ(continue_game(surface), Outcome::back);
    EXPECT_EQ(encode_record(data), left);
    EXPECT_EQ(menu_message, "");
}

// What is on disk after the first pass, before any quit or Escape: a process killed there keeps it.
TEST_F(SaveFollowsTest, AWavesCloseAndANewLevelWriteTheSaveWithinPlay) {
    struct Case {
        const char* name;
        int64_t wave;
        bool wave_running;
        std::optional<std::pair<int64_t, int64_t>> saved;  // level and wave on disk
    };
    const Case cases[] = {
        {"a wave closes", 3, true, std::pair<int64_t, int64_t>{1, 4}},
        {"the tenth wave closes: a new level", 10, true, std::pair<int64_t, int64_t>{2, 1}},
        {"no wave runs: nothing to write", 3, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_state();
        fs::remove_all(sandbox.root() + "/data");
        data.wave = c.wave;
        data.score = 77;
        if (c.wave_running) run_a_wave_that_closes_at_once();
        std::optional<std::string> on_disk;
        clock.ticks = 0;
        clock.on_tick = [&](int tick) {
            if (tick != 2) return;
            on_disk = bytes_at(sandbox.save_file());
            push_key(SDLK_ESCAPE);
        };
        ASSERT_EQ(new_game(surface), Outcome::back);
        if (!c.saved) {
            EXPECT_FALSE(on_disk) << "a pass that closed nothing wrote the save";
            continue;
        }
        ASSERT_TRUE(on_disk) << "nothing on disk before the Escape";
        std::string error;
        const auto saved = decode_record(*on_disk, &error);
        ASSERT_TRUE(saved) << error;
        EXPECT_EQ(saved->level, c.saved->first);
        EXPECT_EQ(saved->wave, c.saved->second);
        EXPECT_EQ(saved->score, 77);
    }
}

// The save's rules stay: the first write of the run keeps an earlier game aside, once; the writes
// after it replace this run's own save.
TEST_F(SaveFollowsTest, TheFirstWriteInPlayKeepsASaveOfAnotherGameAsideAndOnlyOnce) {
    Record campaign;
    campaign.level = 2;
    campaign.score = 999;
    fs::create_directories(sandbox.root() + "/data");
    std::ofstream(sandbox.save_file(), std::ios::binary) << encode_record(campaign);
    run_a_wave_that_closes_at_once();
    clock.on_tick = [](int tick) {
        if (tick == 3) push_key(SDLK_ESCAPE);
    };
    testing::internal::CaptureStderr();
    ASSERT_EQ(new_game(surface), Outcome::back);
    const std::string printed = testing::internal::GetCapturedStderr();
    const auto kept = kept_aside(sandbox.root() + "/data");
    ASSERT_EQ(kept.size(), 1u) << printed;
    EXPECT_EQ(bytes_at(sandbox.root() + "/data/" + kept[0]), encode_record(campaign));
    EXPECT_EQ(bytes_at(sandbox.save_file()), encode_record(data));
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
}

// A write that fails costs no play: the game goes on, says why on stderr, and on Escape the
// menu's line says it too.
TEST_F(SaveFollowsTest, AFailedWriteLetsPlayGoOnAndIsSaid) {
    std::ofstream(sandbox.root() + "/data") << "a file where the save folder should be";
    run_a_wave_that_closes_at_once();
    data.wave = 3;
    clock.on_tick = [](int tick) {
        if (tick == 3) push_key(SDLK_ESCAPE);
    };
    testing::internal::CaptureStderr();
    ASSERT_EQ(new_game(surface), Outcome::back);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(clock.ticks, 3) << "play did not go on after the failed write";
    EXPECT_EQ(data.wave, 4);
    EXPECT_NE(printed.find("vorrel 28: cannot save: "), std::string::npos) << printed;
    EXPECT_EQ(menu_message.rfind("Cannot save: ", 0), 0u) << menu_message;
}

}  // namespace
