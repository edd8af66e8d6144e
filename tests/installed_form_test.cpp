// Where an installed game looks for its data and keeps its save.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/process.h"
#include "platform/user_data.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// Sets or clears one variable for a scope, and puts the old value back.
class EnvironmentValue {
public:
    EnvironmentValue(const char* name, const char* value) : name_(name) {
        if (const char* old = getenv(name)) old_ = old;
        set_env(name, value);
    }
    ~EnvironmentValue() {
        set_env(name_, old_ ? old_->c_str() : nullptr);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace

TEST(UserDataFolder, FollowsTheBaseDirectoryRules) {
    struct Case { const char* data_home; const char* home; const char* folder; };
    const Case cases[] = {
        {"/x/data", "/home/p", "/x/data/vorrel28"},
        {nullptr, "/home/p", "/home/p/.local/share/vorrel28"},
        {"", "/home/p", "/home/p/.local/share/vorrel28"},
        {"relative/data", "/home/p", "/home/p/.local/share/vorrel28"},  // a relative one is ignored
        {"/x/data", nullptr, "/x/data/vorrel28"},
        {nullptr, nullptr, ""},
        {nullptr, "home/p", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.data_home ? c.data_home : "(unset)") + " " + (c.home ? c.home : "(unset)"));
        EnvironmentValue data_home("XDG_DATA_HOME", c.data_home);
        EnvironmentValue home("HOME", c.home);
        EXPECT_EQ(user_data_folder("vorrel28"), c.folder);
    }
}

class PackagedResourceDir : public ::testing::Test {
protected:
    // An unpacked package: the executable's folder and the data folder beside it.
    std::string games() const { return temp_.path() + "/usr/games"; }
    void make(const std::string& folder) { fs::create_directories(temp_.path() + "/" + folder); }

    TempDir temp_;
};

constexpr const char* installed_data = "../share/games/vorrel28";

TEST_F(PackagedResourceDir, InstalledBuildFindsTheDataBesideItsOwnFolder) {
    make("usr/games");
    make("usr/share/games/vorrel28/assets");
    EXPECT_EQ(packaged_resource_dir(games(), installed_data), games() + "/../share/games/vorrel28/");
    EXPECT_EQ(packaged_resource_dir(games() + "/", installed_data), games() + "/../share/games/vorrel28/");
    // Every other build looks only beside the executable.
    EXPECT_EQ(packaged_resource_dir(games()), "");
}

TEST_F(PackagedResourceDir, AssetsBesideTheExecutableComeFirst) {
    make("usr/games/assets");
    make("usr/share/games/vorrel28/assets");
    EXPECT_EQ(packaged_resource_dir(games(), installed_data), games() + "/");
    EXPECT_EQ(packaged_resource_dir(games()), games() + "/");
}

TEST_F(PackagedResourceDir, NoAssetsAnywhereLeavesTheWorkingDirectory) {
    make("usr/games");
    make("usr/share/games/vorrel28");  // the folder without its assets
    EXPECT_EQ(packaged_resource_dir(games(), installed_data), "");
    EXPECT_EQ(packaged_resource_dir("", installed_data), "");
}

#ifndef _WIN32
// Where the program's own name leads when SDL cannot tell its folder: a link is followed to the
// real file, as SDL does, and a bare name goes the way of PATH.
TEST(FolderOfProgram, FollowsTheNameTheWayTheShellFoundIt) {
    TempDir temp;
    const std::string real = temp.path() + "/real";
    fs::create_directories(real);
    fs::create_directories(temp.path() + "/bin");
    fs::create_directories(temp.path() + "/empty");
    std::ofstream(real + "/vorrel28") << "the game";
    fs::create_symlink(real + "/vorrel28", temp.path() + "/bin/vorrel28");
    const std::string canonical_real = fs::canonical(real).string() + "/";
    const std::string path_list = temp.path() + "/empty:" + temp.path() + "/bin";
    struct Case {
        std::string name;
        std::string search_path;
        std::string folder;  // empty: none found
    };
    const Case cases[] = {
        {real + "/vorrel28", "", canonical_real},
        {temp.path() + "/bin/vorrel28", "", canonical_real},  // the link's target
        {"vorrel28", path_list, canonical_real},               // the first folder of PATH holding it
        {"vorrel28", temp.path() + "/empty", ""},
        {temp.path() + "/empty/vorrel28", path_list, ""},      // a path is not looked up in PATH
        {"", path_list, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.name + "\" along \"" + c.search_path + "\"");
        std::string error;
        EXPECT_EQ(folder_of_program(c.name.c_str(), c.search_path.c_str(), &error), c.folder);
        EXPECT_EQ(error.empty(), !c.folder.empty()) << error;
    }
}
#endif
