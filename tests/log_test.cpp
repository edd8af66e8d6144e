// The log: every line on stderr also goes to the log file, which each run begins with the game's
// version and which starts afresh past 1 MB. keep_log replaces this process's stderr for good,
// so each case runs in a child.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/messages.h"
#include "platform/process.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// Runs keep_log and writes two lines in a child; returns what reached the terminal (stderr).
std::string log_in_child(const std::string& path) {
    testing::internal::CaptureStderr();
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        keep_log(path, "vorrel 28, version test");
        std::fprintf(stderr, "vorrel 28: one line, %d\n", 1);
        std::fputs("vorrel 28: ", stderr);  // a line written in parts is one line
        std::fputs("another\n", stderr);
        std::fflush(stderr);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return testing::internal::GetCapturedStderr();
}

TEST(Log, StderrGoesToTheTerminalAndToTheLogWhichBeginsEachRunWithTheVersion) {
    const std::string lines = "vorrel 28: one line, 1\nvorrel 28: another\n";
    const std::string large(std::string::size_type{(1 << 20) + 1}, 'x');
    struct Case {
        const char* name;
        std::string folder;  // under the temporary folder
        std::optional<std::string> before;
        std::string after;  // the log's content, with the run's lines
    };
    const Case cases[] = {
        {"no log yet, no folder yet", "new/data", std::nullopt, "vorrel 28, version test\n" + lines},
        {"a log of earlier runs is added to", "data", std::string("vorrel 28, version 0.9\nold\n"),
         "vorrel 28, version 0.9\nold\nvorrel 28, version test\n" + lines},
        {"a log past 1 MB starts afresh", "data", large, "vorrel 28, version test\n" + lines},
        {"a log of exactly 1 MB is kept", "data", std::string(std::string::size_type{1 << 20}, 'y'),
         std::string(std::string::size_type{1 << 20}, 'y') + "vorrel 28, version test\n" + lines},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir temp;
        const std::string path = temp.path() + "/" + c.folder + "/vorrel28.log";
        if (c.before) {
            fs::create_directories(fs::path(path).parent_path());
            std::ofstream(path, std::ios::binary) << *c.before;
        }
        EXPECT_EQ(log_in_child(path), lines) << "the terminal lost or gained lines";
        const std::string log = read_bytes(path);
        EXPECT_EQ(log.size(), c.after.size());
        EXPECT_TRUE(log == c.after) << log.substr(0, 200);
    }
}

// A log that cannot be opened (its folder is a file) leaves stderr as it was.
TEST(Log, ALogThatCannotBeOpenedLeavesStderrAlone) {
    TempDir temp;
    std::ofstream(temp.path() + "/data") << "a file";
    EXPECT_EQ(log_in_child(temp.path() + "/data/vorrel28.log"), "vorrel 28: one line, 1\nvorrel 28: another\n");
}

// The recent messages keep the newest lines, whole, when more came than they hold.
TEST(Log, RecentMessagesKeepTheNewestWholeLines) {
    for (int i = 0; i < 1000; ++i) {
        const std::string line = "line " + std::to_string(i) + "\n";
        keep_in_recent_messages(line.data(), line.size());
    }
    char out[8192];
    const std::string kept(out, copy_recent_messages(out, sizeof out));
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.rfind("line ", 0), 0u) << kept.substr(0, 40);
    EXPECT_EQ(kept.substr(kept.size() - 9), "line 999\n");
    EXPECT_GT(kept.size(), 3000u);
    char small[20];
    EXPECT_EQ(std::string(small, copy_recent_messages(small, sizeof small)), kept.substr(kept.size() - 20));
}

}  // namespace
