// The crash report on Windows: this test program starts itself again as a child that sets up the
// report as the game does and then crashes on purpose (an access through a null pointer, an
// unhandled exception); the parent reads what the child left beside its save.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/crash.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

int* volatile nowhere = nullptr;

// Runs only in the child, which the parent starts with the folder in VORREL_CRASH_FOLDER.
TEST(WindowsCrashChild, CrashesOnPurpose) {
    const char* folder = std::getenv("VORREL_CRASH_FOLDER");
    if (!folder) GTEST_SKIP() << "the child of WindowsCrash only";
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);  // no dialog, as a test needs
    const std::string log = std::string(folder) + "/vorrel28.log";
    std::ofstream(log, std::ios::binary) << "vorrel 28, version test\nvorrel 28: the line just before the crash\n";
    report_crashes(folder, "vorrel 28, version test", log);
    *nowhere = 1;
}

TEST(WindowsCrash, AnUnhandledExceptionLeavesAReportAndTheSaveAsItWas) {
    TempDir temp;
    const fs::path folder = fs::path(temp.path()) / "data";
    fs::create_directories(folder);
    std::ofstream(folder / "saved_data.pckl", std::ios::binary) << "VRL28SAV and the rest of a game";

    wchar_t self[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    std::wstring command = L"\"" + std::wstring(self) + L"\" --gtest_filter=WindowsCrashChild.CrashesOnPurpose";
    ASSERT_TRUE(SetEnvironmentVariableA("VORREL_CRASH_FOLDER", folder.string().c_str()));
    STARTUPINFOW start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION child{};
    const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                        &start, &child);
    SetEnvironmentVariableA("VORREL_CRASH_FOLDER", nullptr);
    ASSERT_TRUE(started) << GetLastError();
    const DWORD waited = WaitForSingleObject(child.hProcess, 60000);
    if (waited != WAIT_OBJECT_0) TerminateProcess(child.hProcess, 1);
    DWORD status = 0;
    GetExitCodeProcess(child.hProcess, &status);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    ASSERT_EQ(waited, WAIT_OBJECT_0) << "the child did not end";
    EXPECT_EQ(status, static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION)) << std::hex << status;

    EXPECT_EQ(read_bytes(folder / "saved_data.pckl"), "VRL28SAV and the rest of a game");
    std::vector<fs::path> reports;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().rfind("crash-", 0) == 0) reports.push_back(entry.path());
    }
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].filename().string().size(), 25u) << reports[0];  // crash-YYYYMMDD-HHMMSS.txt
    const std::string report = read_bytes(reports[0]);
    EXPECT_EQ(report.rfind("vorrel 28, version test\nOS: Windows", 0), 0u) << report;
    EXPECT_NE(report.find("\nSDL: "), std::string::npos) << report;
    EXPECT_NE(report.find("Exception: 0xC0000005"), std::string::npos) << report;
    EXPECT_NE(report.find("vorrel 28: the line just before the crash\n"), std::string::npos) << report;
    EXPECT_NE(report.find("\nBacktrace:\n"), std::string::npos) << report;
}

}  // namespace
