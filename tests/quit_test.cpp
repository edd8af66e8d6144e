// Every way out of the program saves the record and ends the process; a failed save ends it
// with a non-zero status and leaves the old save as it was. Each case runs in a child process.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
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
#include "app/main_menu.h"
#include "platform/files.h"
#include "gfx/text.h"
#include "platform/random.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* root_variable = "VORREL_QUIT_TEST_ROOT";

std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    return names;
}

Record played_record(size_t tower_count) {
    Record r;
    r.level = 3;
    r.score = 4321;
    r.money = 17;
    r.wave = 6;
    r.core = 9;
    const auto target = std::make_shared<Enemy>(Pos{3, 3}, "imp", 12, 4);
    for (size_t i = 0; i < tower_count; ++i) {
        // Towers stand where clicks can place them: columns 0..18 of rows 1..19.
        const auto n = static_cast<int64_t>(i);
        Tower t(Pos{n % (map_size - 1), 1 + n / (map_size - 1) % (map_size - 1)}, tower_types[i % tower_types.size()]);
        if (i < 2) t.current_enemy = target;
        r.towers.push_back(t);
    }
    return r;
}

// The game runs in <root>/game, so that its "../data" is <root>/data.
class QuitTest : public ::testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // The child of a death test runs the test again from the start in a new process: it
        // must work in the parent's folder, not in one of its own.
        if (const char* root = std::getenv(root_variable)) {
            root_ = root;
        } else {
            temp_.emplace();
            root_ = temp_->path();
            setenv(root_variable, root_.c_str(), 1);
        }
        fs::create_directories(game_dir());
        reset_state();
    }
    void TearDown() override {
        if (temp_) unsetenv(root_variable);
        reset_state();
    }

    std::string game_dir() const { return root_ + "/game"; }
    std::string data_dir() const { return root_ + "/data"; }
    std::string save_file() const { return data_dir() + "/saved_data.pckl"; }

    // Closes the window while the main menu is showing.
    void close_in_menu() {
        WorkingDir cwd(game_dir());
        MainMenu menu(test_surface());
        clear_events();
        push_quit();
        menu.pass();
    }

    std::optional<TempDir> temp_;
    std::string root_;
};

TEST_F(QuitTest, CloseInTheMenuRightAfterStartWritesTheInitialRecord) {
    EXPECT_EXIT(close_in_menu(), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(read_bytes(save_file()), encode_record(Record{}));
    EXPECT_EQ(names_in(data_dir()), std::vector<std::string>{"saved_data.pckl"});
}

TEST_F(QuitTest, QuitEntryReplacesTheOldSaveWithTheCurrentProgress) {
    fs::create_directories(data_dir());
    std::ofstream(save_file(), std::ios::binary) << encode_record(Record{});
    data = played_record(5);
    auto choose_quit = [&] {
        WorkingDir cwd(game_dir());
        MainMenu menu(test_surface());
        clear_events();
        for (int i = 0; i < 4; ++i) push_key(SDLK_DOWN);
        push_key(SDLK_RETURN);
        menu.pass();
    };
    EXPECT_EXIT(choose_quit(), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(read_bytes(save_file()), encode_record(data));
}

TEST_F(QuitTest, CloseOnTheCreditsScreenSaves) {
    data = played_record(3);
    data.core = -1;  // a lost game is saved as it is
    auto close_in_credits = [&] {
        WorkingDir cwd(game_dir());
        ScriptedClock clock;
        clock.on_idle = [](int) { push_quit(); };
        credits(test_surface());
    };
    EXPECT_EXIT(close_in_credits(), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(read_bytes(save_file()), encode_record(data));
}

TEST_F(QuitTest, SaveFolderThatCannotBeMadeEndsWithAnErrorStatus) {
    // A plain file where the folder should be: no permission bits can be bypassed here.
    std::ofstream(data_dir()) << "not a folder";
    EXPECT_EXIT(close_in_menu(), ::testing::ExitedWithCode(2), "vorrel 28: cannot save: .*\\.\\./data");
    EXPECT_EQ(read_bytes(data_dir()), "not a folder");
}

TEST_F(QuitTest, DiskFullHalfWayKeepsTheOldSaveAndEndsWithAnErrorStatus) {
    fs::create_directories(data_dir());
    const std::string old_bytes = encode_record(played_record(1));
    std::ofstream(save_file(), std::ios::binary) << old_bytes;
    data = played_record(200);  // about 17 kB, far over the limit below
    ASSERT_GT(encode_record(data).size(), 8192u);
    auto close_with_small_disk = [&] {
        // Files cannot grow past 4 kB: the write stops part-way, as on a full disk.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        close_in_menu();
    };
    EXPECT_EXIT(close_with_small_disk(), ::testing::ExitedWithCode(2), "vorrel 28: cannot save: .*saved_data");
    EXPECT_EQ(read_bytes(save_file()), old_bytes);
    EXPECT_EQ(names_in(data_dir()), std::vector<std::string>{"saved_data.pckl"});
}

// A close request in the middle of a wave, with a tower firing: the whole record as that pass
// left it is saved, and the process ends with status 0. The same seeded game left by Escape at
// the same point of the same pass gives the record to compare with.
TEST_F(QuitTest, CloseMidWaveSavesTheWholeRecordOfThatMoment) {
    if (!fs::exists(game_dir() + "/assets")) fs::create_directory_symlink(source_dir() + "/assets", game_dir() + "/assets");
    auto play_and_leave = [&](bool close) {
        WorkingDir cwd(game_dir());
        reset_state();
        SeededRandom source(28);
        RandomScope scope(source);
        ScriptedClock clock;
        clock.on_tick = [&](int tick) {
            if (tick == 1) {
                push_click(276, 128);                          // a tower beside map 1's path
                push_click(500, 790 - line_height() / 2);      // the wave button
            }
            if (tick == 300) close ? push_quit() : push_key(SDLK_ESCAPE);
            if (tick > 400) push_key(SDLK_ESCAPE);  // the close was not handled
        };
        SDL_Surface* surface = test_surface();
        clear_events();
        mode = "campaign";
        gameplay(surface);
    };
    EXPECT_EXIT(play_and_leave(true), ::testing::ExitedWithCode(0), "");
    play_and_leave(false);
    ASSERT_TRUE(wave_active) << "the wave was over before the close";
    ASSERT_EQ(data.towers.size(), 1u);
    ASSERT_GT(data.score, 0) << "the tower never fired";
    EXPECT_EQ(read_bytes(save_file()), encode_record(data));
}

}  // namespace
