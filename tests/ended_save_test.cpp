// At start-up the menu line says when the save on disk holds a game that has ended.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/ended_save.h"
#include "rules/config.h"
#include "rules/save_format.h"
#include "screen_test.h"

namespace {

// Each case gets a fresh data folder, puts a save there or leaves it out, then compares the menu
// words with the exact text expected; empty words mean no ended game is announced.
TEST(EndedSave, TheMenuLineNamesAnEndedGameAndOnlyThat) {
    reset_state();
    SandboxFolder sandbox;
    struct Case {
        const char* name;
        const char* bytes;  // nullptr: the record below, encoded
        int64_t level, wave, core;
        const char* words;
    };
    // Core 0 and core -2 both count as fallen, while level 11 with core 9 counts as won.
    const Case cases[] = {
        {"no save", "", 0, 0, 0, ""},
        {"a damaged save: continue says why", "not a save", 0, 0, 0, ""},
        {"a game going on", nullptr, 4, 2, 12, ""},
        {"the core fell", nullptr, 3, 5, 0,
         "The saved game has ended, the core fell on level 3, wave 5: \"new\" starts a new campaign"},
        {"below zero", nullptr, 7, 1, -2,
         "The saved game has ended, the core fell on level 7, wave 1: \"new\" starts a new campaign"},
        {"the campaign won", nullptr, 11, 1, 9, "The saved campaign is won: \"new\" starts a new campaign"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(std::filesystem::path(sandbox.root()) / "data");
        // Null is tested before the dereference; only the empty string skips the writing, so "no
        // save" runs without a data folder.
        if (!c.bytes || *c.bytes) {
            std::filesystem::create_directories(std::filesystem::path(sandbox.root()) / "data");
            Record r;
            r.level = c.level;
            r.wave = c.wave;
            r.core = c.core;
            // The temporary stream closes as this statement ends, so the bytes are in the file
            // before it is read below.
            std::ofstream(sandbox.save_file(), std::ios::binary) << (c.bytes ? c.bytes : encode_record(r));
        }
        EXPECT_EQ(ended_save_words(), c.words);
    }
}

}  // namespace
