// The save's bytes are the same on every system: a record saved here must match the file pinned
// in tests/support/saves, which the Linux build wrote. The Windows build runs this same test
// (under wine), so a text-mode write ("\n" as "\r\n") or a byte order slip fails there.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/save_file.h"
#include "platform/random.h"
#include "platform/files.h"
#include "rules/save_format.h"
#include "rules/tower.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// Towers of every kind, upgraded to different levels, two of them aiming at an enemy; numbers
// that hold bytes 0x0A and 0x1A, which text mode on Windows would turn or stop at.
Record played_record() {
    // The upgrades' damage bonus is drawn: each draw fixed here, the same on every system.
    ScriptedRandom draws({0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 0, 1});
    RandomScope scope(draws);
    Record r;
    r.level = 4;
    r.score = 0x1A0A;
    r.money = 0x0D0A;
    r.wave = 10;
    r.core = -26;
    const auto target = std::make_shared<Enemy>(Pos{3, 3}, "imp", 12, 4);
    for (int i = 0; i < 12; ++i) {
        Tower t(Pos{i % (map_size - 1), 1 + i / 3}, tower_kinds[static_cast<size_t>(i) % tower_kind_count].name);
        for (int up = 0; up < i % 3; ++up) t.upgrade();
        if (i < 2) t.current_enemy = target;
        r.towers.push_back(t);
    }
    return r;
}

std::string pinned_save() {
    std::string error;
    const auto bytes = read_whole_file(source_dir() + "/tests/support/saves/played.pckl", &error);
    if (!bytes) ADD_FAILURE() << error;
    return bytes.value_or("");
}

}  // namespace

TEST(SaveBytes, ASavedGameIsByteForByteThePinnedFile) {
    TempDir root;
    fs::create_directories(root.path() + "/game");
    WorkingDir cd(root.path() + "/game");
    fs::create_directories(save_folder);
    std::string error;
    // Twice: the second save replaces the first, which a plain rename cannot do on Windows.
    ASSERT_TRUE(save_record(Record{}, &error)) << error;
    ASSERT_TRUE(save_record(played_record(), &error)) << error;
    const auto saved = read_whole_file(save_path, &error);
    ASSERT_TRUE(saved) << error;
    const std::string pinned = pinned_save();
    EXPECT_EQ(saved->size(), pinned.size());
    EXPECT_TRUE(*saved == pinned) << "the save differs from tests/support/saves/played.pckl";
    EXPECT_EQ(fs::file_size(save_path), pinned.size()) << "the file on disk holds other bytes than were read";
    const auto loaded = decode_record(*saved, &error);
    ASSERT_TRUE(loaded) << error;
    EXPECT_EQ(encode_record(*loaded), pinned);
    EXPECT_FALSE(path_taken(std::string(save_path) + ".tmp"));
}
