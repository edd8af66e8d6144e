// The file system layer: what a read refuses without blocking or filling memory, and what a
// write leaves on disk when it is cut short, and with which permissions.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t limit = 100;

struct ReadCase {
    const char* name;
    std::function<void(const std::string& path)> make;
    const char* reason;  // empty: read whole
    size_t size = 0;
};

TEST(ReadWholeFile, RefusesWhatIsNoSmallRegularFileWithoutBlocking) {
    const std::vector<ReadCase> cases = {
        {"exactly at the limit", [](const std::string& p) { std::ofstream(p) << std::string(limit, 'a'); }, "", limit},
        {"empty", [](const std::string& p) { std::ofstream{p}; }, "", 0},
        {"one byte over the limit", [](const std::string& p) { std::ofstream(p) << std::string(limit + 1, 'a'); },
         " is 101 bytes long, more than the 100 it may have"},
        {"a sparse file of 2 GB",
         [](const std::string& p) {
             std::ofstream{p};
             fs::resize_file(p, uintmax_t{2} << 30);
         },
         " is 2147483648 bytes long, more than the 100 it may have"},
        {"a named pipe with no writer", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
         " is a named pipe, not a file"},
        {"a link to an endless device", [](const std::string& p) { fs::create_symlink("/dev/zero", p); },
         " is a device, not a file"},
        {"a folder", [](const std::string& p) { fs::create_directory(p); }, " is a folder, not a file"},
        {"nothing", [](const std::string&) {}, "No such file or directory"},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.path() + "/file";
        c.make(path);
        std::string error;
        const auto bytes = read_whole_file(path, &error, limit);
        if (std::string(c.reason).empty()) {
            ASSERT_TRUE(bytes) << error;
            EXPECT_EQ(bytes->size(), c.size);
        } else {
            EXPECT_FALSE(bytes);
            EXPECT_NE(error.find(path), std::string::npos) << error;
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        }
    }
}

std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Killed half-way, as a SIGKILL or a power cut would stop the game between writing and renaming.
struct DyingWriter : FileWriter {
    bool write_all(int fd, const std::string& bytes) override {
        FileWriter::write_all(fd, bytes.substr(0, bytes.size() / 2));
        ::raise(SIGKILL);
        return false;
    }
};

TEST(WriteFileAtomic, SavesKilledHalfWayLeaveOneTemporaryAtMostAndTheOldFile) {
    TempDir dir;
    const std::string path = dir.path() + "/saved_data.pckl";
    ASSERT_TRUE(write_file_atomic(path, "old save", nullptr));
    for (int kill = 0; kill < 3; ++kill) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            DyingWriter dying;
            write_file_atomic(path, std::string(4096, 'n'), nullptr, &dying);
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer was not killed";
    }
    EXPECT_EQ(read_bytes(path), "old save");
    // Each write clears the leftovers of the ones before it: one is left, of the last kill.
    const auto names = names_in(dir.path());
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], "saved_data.pckl");
    EXPECT_EQ(names[1].rfind("saved_data.pckl.tmp-", 0), 0u) << names[1];

    ASSERT_TRUE(write_file_atomic(path, "new save", nullptr));
    EXPECT_EQ(read_bytes(path), "new save");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"saved_data.pckl"});
}

// Stops half-way through its write until told to go on: the moment another copy of the game
// saves into the same folder.
struct WaitingWriter : FileWriter {
    int ready = -1;  // written to once the write is half done
    int go_on = -1;  // read from before the rest is written
    bool write_all(int fd, const std::string& bytes) override {
        const bool first = FileWriter::write_all(fd, bytes.substr(0, bytes.size() / 2));
        char c = 'r';
        if (::write(ready, &c, 1) != 1 || ::read(go_on, &c, 1) != 1) return false;
        return first && FileWriter::write_all(fd, bytes.substr(bytes.size() / 2));
    }
};

// Two copies stopped together, the second saving whole while the first is half-way: neither
// removes the other's temporary file, both succeed, the last to finish wins and nothing is left
// beside the save. Also with an old version's leftover and a dead copy's one waiting there.
TEST(WriteFileAtomic, TwoCopiesSavingAtOnceBothSucceedAndTheLastToFinishWins) {
    TempDir dir;
    const std::string path = dir.path() + "/saved_data.pckl";
    std::ofstream(path + ".tmp") << "left by an older version";
    std::ofstream(path + ".tmp-1") << "left by a copy that was killed";
    int ready[2], go_on[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go_on), 0);
    const pid_t first = fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        WaitingWriter waiting;
        waiting.ready = ready[1];
        waiting.go_on = go_on[0];
        std::string error;
        const bool saved = write_file_atomic(path, std::string(64, 'A'), &error, &waiting);
        if (!saved) std::fprintf(stderr, "first copy: %s\n", error.c_str());
        _exit(saved ? 0 : 2);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);  // the first copy is half-way
    std::string error;
    EXPECT_TRUE(write_file_atomic(path, std::string(64, 'B'), &error)) << error;
    EXPECT_EQ(read_bytes(path), std::string(64, 'B'));
    ASSERT_EQ(::write(go_on[1], "g", 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(first, &status, 0), first);
    for (int fd : {ready[0], ready[1], go_on[0], go_on[1]}) ::close(fd);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the first copy's save was refused";
    EXPECT_EQ(read_bytes(path), std::string(64, 'A'));  // it finished last
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"saved_data.pckl"});
}

mode_t mode_of(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

TEST(WriteFileAtomic, KeepsTheOldModeOrTakesTheUmasksShareOf0666) {
    TempDir dir;
    const std::string path = dir.path() + "/saved_data.pckl";
    const mode_t old_umask = ::umask(027);
    EXPECT_TRUE(write_file_atomic(path, "first", nullptr));
    EXPECT_EQ(mode_of(path), mode_t{0640});  // a new file: 0666 less the umask
    ::umask(0);
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    EXPECT_TRUE(write_file_atomic(path, "second", nullptr));
    EXPECT_EQ(mode_of(path), mode_t{0600});  // a private save stays private
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    EXPECT_TRUE(write_file_atomic(path, "third", nullptr));
    EXPECT_EQ(mode_of(path), mode_t{0444});
    ::umask(old_umask);
    EXPECT_EQ(read_bytes(path), "third");
}

TEST(MoveAside, NeverReplacesAFileKeptBefore) {
    TempDir dir;
    const std::string path = dir.path() + "/saved_data.pckl";
    std::vector<std::string> kept;
    for (const char* content : {"one", "two", "three"}) {
        std::ofstream(path) << content;
        std::string error;
        const auto name = move_aside(path, ".unreadable", &error);
        ASSERT_TRUE(name) << error;
        EXPECT_EQ(name->rfind(path + ".unreadable-", 0), 0u) << *name;
        EXPECT_EQ(read_bytes(*name), content);
        kept.push_back(*name);
    }
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(std::unique(kept.begin(), kept.end()), kept.end());
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(names_in(dir.path()).size(), 3u);
}

}  // namespace
