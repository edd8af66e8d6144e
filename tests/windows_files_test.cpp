// The Windows counterparts of the POSIX file tests: what text mode, rename and narrow names
// would get wrong there, and a save that cannot be replaced.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "test_support.h"

namespace fs = std::filesystem;

TEST(WindowsFiles, BytesThatTextModeWouldChangeComeBackUnchanged) {
    TempDir dir;
    const std::string path = dir.path() + "/save";
    // "\n" would become "\r\n" on the way out; 0x1A would end reading early; "\r\n" would shrink.
    const std::string bytes("a\nb\r\nc\x1A" "d\0e\n", 11);
    std::string error;
    ASSERT_TRUE(write_file_atomic(path, bytes, &error)) << error;
    EXPECT_EQ(fs::file_size(fs::u8path(path)), bytes.size());
    const auto read = read_whole_file(path, &error);
    ASSERT_TRUE(read) << error;
    EXPECT_TRUE(*read == bytes);
}

TEST(WindowsFiles, ASaveIsReplacedAgainAndAgainWithNoTemporaryLeft) {
    TempDir dir;
    const std::string path = dir.path() + "/save";
    std::string error;
    for (const std::string content : {"first", "second, longer", "third"}) {
        ASSERT_TRUE(write_file_atomic(path, content, &error)) << content << ": " << error;
        EXPECT_EQ(read_whole_file(path, &error).value_or("?"), content);
    }
    EXPECT_FALSE(path_taken(path + ".tmp"));
}

TEST(WindowsFiles, AFolderNamedWithLettersBeyondAsciiHoldsTheSave) {
    TempDir dir;
    const std::string folder = dir.path() + "/Spielstände \xC3\xA9t\xC3\xA9 \xE6\x9D\xB1";  // UTF-8
    std::string error;
    ASSERT_TRUE(make_folder(folder, &error)) << error;
    EXPECT_TRUE(is_folder(folder));
    const std::string path = folder + "/saved_data.pckl";
    ASSERT_TRUE(write_file_atomic(path, "v1", &error)) << error;
    ASSERT_TRUE(write_file_atomic(path, "v2", &error)) << error;
    EXPECT_EQ(read_whole_file(path, &error).value_or("?"), "v2") << error;
    const auto names = list_folder(dir.path(), &error);
    ASSERT_TRUE(names) << error;
    ASSERT_EQ(names->size(), 1u);
    EXPECT_EQ((*names)[0], "Spielstände \xC3\xA9t\xC3\xA9 \xE6\x9D\xB1");
    const auto aside = move_aside(path, ".unreadable", &error);
    ASSERT_TRUE(aside) << error;
    EXPECT_FALSE(path_taken(path));
    EXPECT_EQ(read_whole_file(*aside, &error).value_or("?"), "v2");
}

// Windows has no folder permissions a test can take away the way chmod does; a read-only save
// file is its form of a save that cannot be written: the old bytes stay, the reason is given.
TEST(WindowsFiles, AReadOnlySaveIsKeptAndTheReasonGiven) {
    // Wine's MoveFileExW replaces a read-only file, where Windows refuses (access denied).
    if (GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version")) {
        GTEST_SKIP() << "wine replaces read-only files; this case holds on Windows itself";
    }
    TempDir dir;
    const std::string path = dir.path() + "/save";
    std::string error;
    ASSERT_TRUE(write_file_atomic(path, "old", &error)) << error;
    const std::wstring wide_path = fs::u8path(path).wstring();
    ASSERT_TRUE(SetFileAttributesW(wide_path.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(write_file_atomic(path, "new", &error));
    EXPECT_EQ(error.rfind("cannot replace " + path + ": ", 0), 0u) << error;
    EXPECT_EQ(read_whole_file(path, &error).value_or("?"), "old");
    EXPECT_FALSE(path_taken(path + ".tmp"));
    SetFileAttributesW(wide_path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(WindowsFiles, AFolderIsRefusedAsAFile) {
    TempDir dir;
    std::string error;
    EXPECT_FALSE(read_whole_file(dir.path(), &error));
    EXPECT_EQ(error, dir.path() + " is a folder, not a file");
}

// Kept-aside names count up whatever their times say (one here was kept by a clock years
// ahead), and the cap keeps the three kept last, the one just kept always among them.
TEST(WindowsFiles, KeptAsideSavesAreNumberedAndTheThreeKeptLastStay) {
    TempDir dir;
    const std::string path = dir.path() + "/saved_data.pckl";
    std::string error;
    ASSERT_TRUE(write_file_atomic(path + ".replaced-20350101-000000", "ahead", &error)) << error;
    std::vector<std::string> kept;
    for (const std::string game : {"one", "two", "three", "four"}) {
        ASSERT_TRUE(write_file_atomic(path, game, &error)) << error;
        const auto name = keep_aside(path, game, ".replaced", &error);
        ASSERT_TRUE(name) << error;
        drop_oldest_aside(path, ".replaced", 3, *name);
        EXPECT_EQ(read_whole_file(*name, &error).value_or("?"), game) << *name;
        kept.push_back(fs::u8path(*name).filename().u8string());
    }
    auto names = list_folder(dir.path(), &error);
    ASSERT_TRUE(names) << error;
    std::sort(names->begin(), names->end());
    std::vector<std::string> expected = {"saved_data.pckl", kept[1], kept[2], kept[3]};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(*names, expected);
}
