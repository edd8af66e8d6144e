// A crash leaves a report beside the save and the save as it was: a child process set up as the
// game sets itself up crashes on purpose, with each fatal signal, and the parent reads what it left.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/crash.h"
#include "platform/process.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> reports_in(const std::string& folder) {
    std::vector<std::string> reports;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("crash-", 0) == 0) reports.push_back(entry.path().string());
    }
    return reports;
}

volatile int zero = 0;
int* volatile nowhere = nullptr;

// Each crash as it comes in a real fault where one can be made on purpose.
void crash(int sig) {
    switch (sig) {
        case SIGSEGV: *nowhere = 1; break;
        case SIGFPE: zero = 1 / zero; break;
        case SIGABRT: std::abort();
        default: std::raise(sig);
    }
    std::raise(sig);  // in case the fault above was not one on this machine
}

// The child: the game's start-up half (log, crash handler), a message, then the crash.
int crash_in_child(const std::string& folder, int sig) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        keep_log(folder + "/vorrel28.log", "vorrel 28, version test");
        report_crashes(folder, "vorrel 28, version test", folder + "/vorrel28.log");
        std::fprintf(stderr, "vorrel 28: the line just before the crash\n");
        crash(sig);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer build keeps bad memory accesses and arithmetic faults for its own reports, which
// say more than ours; the other fatal signals come to the game's handler there too.
const int fatal_signals[] = {SIGILL, SIGABRT};
#else
const int fatal_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
#endif

TEST(CrashReport, EachFatalSignalLeavesAReportAndTheSaveAsItWasThenEndsAsTheSignalWould) {
    for (const int sig : fatal_signals) {
        SCOPED_TRACE(sig);
        TempDir temp;
        const std::string folder = temp.path() + "/data";
        fs::create_directories(folder);
        const std::string save = folder + "/saved_data.pckl";
        std::ofstream(save, std::ios::binary) << "VRL28SAV and the rest of a game";
        testing::internal::CaptureStderr();
        const int status = crash_in_child(folder, sig);
        const std::string printed = testing::internal::GetCapturedStderr();

        ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
        EXPECT_EQ(WTERMSIG(status), sig);
        EXPECT_EQ(read_bytes(save), "VRL28SAV and the rest of a game");
        const auto reports = reports_in(folder);
        ASSERT_EQ(reports.size(), 1u);
        const std::string name = fs::path(reports[0]).filename().string();
        EXPECT_TRUE(name.size() == 25 && name.substr(21) == ".txt") << name;  // crash-YYYYMMDD-HHMMSS.txt
        const std::string report = read_bytes(reports[0]);
        EXPECT_EQ(report.rfind("vorrel 28, version test\nOS: ", 0), 0u) << report;
        EXPECT_NE(report.find("\nSDL: "), std::string::npos) << report;
        EXPECT_NE(report.find("Signal: SIG"), std::string::npos) << report;
        EXPECT_NE(report.find("Last messages:\nvorrel 28: the line just before the crash\n"), std::string::npos) << report;
#if defined(__GLIBC__)
        const size_t trace = report.find("\nBacktrace:\n");
        ASSERT_NE(trace, std::string::npos) << report;
        EXPECT_GE(std::count(report.begin() + static_cast<long>(trace) + 12, report.end(), '\n'), 3) << report;
#endif
        EXPECT_NE(printed.find("vorrel 28: crashed with SIG"), std::string::npos) << printed;
        EXPECT_NE(printed.find(reports[0]), std::string::npos) << printed;
    }
}

// The next start tells of the newest report once; the start after it says nothing.
TEST(CrashReport, TheNextStartTellsOfTheNewestReportOnce) {
    TempDir temp;
    const std::string folder = temp.path();
    EXPECT_FALSE(untold_crash_report(folder));
    for (const char* name : {"crash-20270101-120000.txt", "crash-20270102-090000.txt", "crash-20270102-090000-2.txt",
                             "saved_data.pckl", "crash-notes.md"}) {
        std::ofstream(folder + "/" + name) << "report";
    }
    const auto told = untold_crash_report(folder);
    ASSERT_TRUE(told);
    EXPECT_EQ(fs::path(*told).filename().string(), "crash-20270102-090000-2.txt");
    EXPECT_TRUE(fs::path(*told).is_absolute()) << *told;
    EXPECT_FALSE(untold_crash_report(folder)) << "told twice";
    EXPECT_EQ(read_bytes(*told), "report");

    std::ofstream(folder + "/crash-20270103-000000.txt") << "a later crash";
    const auto later = untold_crash_report(folder);
    ASSERT_TRUE(later);
    EXPECT_EQ(fs::path(*later).filename().string(), "crash-20270103-000000.txt");
}

}  // namespace
