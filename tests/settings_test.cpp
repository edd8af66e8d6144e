// The settings file beside the save: read at start-up with defaults for a missing or damaged
// file (and one line saying so), written atomically by M, never touching the save itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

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
#include "screen_test.h"
#include "shell_checks.h"
#include "sound_recorder.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> game_lines(const std::string& err) {
    std::vector<std::string> lines;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("vorrel 28: ", 0) == 0) lines.push_back(line);
    }
    return lines;
}

class SettingsTest : public DataFolderTest {
protected:
    fs::path settings_file() const { return data_folder() / "settings.txt"; }
};

struct LoadCase {
    const char* name;
    const char* content;  // nullptr: no file; "/": a folder in its place
    bool sound_on;
    const char* line;  // the one stderr line, or nullptr for none
};

TEST_F(SettingsTest, StartUpReadsTheFileOrFallsBackToSoundOnWithOneLine) {
    const LoadCase cases[] = {
        {"sound off", "sound off\n", false, nullptr},
        {"sound on", "sound on\n", true, nullptr},
        {"without the newline", "sound off", false, nullptr},
        {"with blanks around", "  sound off \r\n\n", false, nullptr},
        {"missing", nullptr, true,
         "vorrel 28: settings: cannot open ../data/settings.txt: No such file or directory; sound is on"},
        {"empty", "", true,
         "vorrel 28: settings: ../data/settings.txt: not \"sound on\" or \"sound off\"; sound is on"},
        {"damaged", "sound of\n", true,
         "vorrel 28: settings: ../data/settings.txt: not \"sound on\" or \"sound off\"; sound is on"},
        {"two sound lines", "sound off\nsound on\n", true,
         "vorrel 28: settings: ../data/settings.txt: after the sound line, not \"tab view kept\" or nothing; sound is on"},
        {"with Tab's view kept", "sound off\ntab view kept\n", false, nullptr},
        {"a folder in its place", "/", true,
         "vorrel 28: settings: ../data/settings.txt is a folder, not a file; sound is on"},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(data_folder());
        fs::create_directories(data_folder());
        if (c.content && std::string(c.content) == "/") {
            fs::create_directories(settings_file());
        } else if (c.content) {
            std::ofstream(settings_file(), std::ios::binary) << c.content;
        }
        sound_on = !c.sound_on;  // so that a read that sets nothing shows
        testing::internal::CaptureStderr();
        load_settings();
        const std::vector<std::string> lines = game_lines(testing::internal::GetCapturedStderr());
        EXPECT_EQ(sound_on, c.sound_on);
        if (c.line) {
            EXPECT_EQ(lines, std::vector<std::string>{c.line});
        } else {
            EXPECT_TRUE(lines.empty()) << lines.front();
        }
    }
}

// M writes the choice whole, leaves no temporary file and no change in the save beside it, and
// the next start-up reads back what was chosen.
TEST_F(SettingsTest, TogglingWritesTheChoiceForTheNextRunAndLeavesTheSaveAlone) {
    fs::create_directories(data_folder());
    const std::string save = "a save the settings must not touch";
    std::ofstream(data_folder() / "saved_data.pckl", std::ios::binary) << save;
    for (const bool expected : {false, true, false}) {
        testing::internal::CaptureStderr();
        toggle_sound();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(sound_on, expected);
        EXPECT_EQ(read_bytes(settings_file()), expected ? "sound on\n" : "sound off\n");
        sound_on = !expected;
        load_settings();
        EXPECT_EQ(sound_on, expected) << "read back as written";
    }
    EXPECT_EQ(read_bytes(data_folder() / "saved_data.pckl"), save);
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(data_folder())) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 2u) << "a temporary file was left behind";
}

// T keeps Tab's view on for the next run too; off again, the file is the sound line alone, as
// every earlier version wrote it. A damaged file lets the view go with the sound's default.
TEST_F(SettingsTest, TheKeptTabViewIsWrittenAndReadBack) {
    fs::create_directories(data_folder());
    toggle_facts_kept();
    EXPECT_TRUE(facts_kept);
    EXPECT_EQ(read_bytes(settings_file()), "sound on\ntab view kept\n");
    facts_kept = false;
    load_settings();
    EXPECT_TRUE(facts_kept) << "read back as written";
    toggle_sound();
    EXPECT_EQ(read_bytes(settings_file()), "sound off\ntab view kept\n") << "M keeps the view's line";
    toggle_facts_kept();
    EXPECT_EQ(read_bytes(settings_file()), "sound off\n");
    std::ofstream(settings_file(), std::ios::binary) << "sound off\ntab view kep\n";
    facts_kept = true;
    testing::internal::CaptureStderr();
    load_settings();
    EXPECT_EQ(game_lines(testing::internal::GetCapturedStderr()).size(), 1u);
    EXPECT_FALSE(facts_kept);
    EXPECT_TRUE(sound_on);
}

// A settings file that cannot be written: sound still turns off and on for this run, and the
// problem is told once, not at every press of M.
TEST_F(SettingsTest, AnUnwritableSettingsFileIsToldOnceAndTheChoiceStillHolds) {
    std::ofstream(data_folder(), std::ios::binary) << "a file where the data folder belongs\n";
    testing::internal::CaptureStderr();
    toggle_sound();
    const bool after_first = sound_on;
    toggle_sound();
    toggle_sound();
    const std::vector<std::string> lines = game_lines(testing::internal::GetCapturedStderr());
    EXPECT_FALSE(after_first);
    EXPECT_FALSE(sound_on);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("vorrel 28: cannot save settings: cannot create folder ../data: ", 0), 0u) << lines[0];
    EXPECT_EQ(read_bytes(data_folder()), "a file where the data folder belongs\n");
}

// M on the credits' last screen turns sound off and, as any key there, ends the screen.
TEST_F(SettingsTest, MOnTheCreditsTogglesSoundAndLeavesTheScreen) {
    test_surface();
    clear_events();
    ScriptedClock clock;
    clock.on_idle = [](int idle) {
        if (idle == 1) push_key(SDLK_m);
        if (idle > 1) push_key(SDLK_a);
    };
    EXPECT_EQ(credits(test_surface()), Outcome::back);
    EXPECT_FALSE(sound_on);
    EXPECT_EQ(clock.idles, 1) << "the credits waited for another key after M";
    EXPECT_EQ(read_bytes(settings_file()), "sound off\n");
    clear_events();
}

}  // namespace
