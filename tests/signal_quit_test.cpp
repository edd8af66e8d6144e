// The real executable, stopped by SIGTERM, SIGINT or SIGHUP (a shutdown, Ctrl-C in a terminal, the
// terminal closed), saves like a close request: SDL turns the signal into a quit event. A stderr
// whose reader is gone does not end it. Runs headless under the dummy
// driver in a packaged layout of its own; the data place is prepared per case, good or bad.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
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
#include "test_support.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// True once the process has a handler of its own for the signal (SDL installs it at start-up);
// a signal sent before that would just kill the process.
bool catches(pid_t pid, int sig) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (sig - 1)) & 1u;
    }
    return false;
}

struct GameRun {
    bool ended = false;
    int status = 0;  // as waitpid gives it
    std::string err;
};

// Starts the game in <dir>/game, sends sig once the game can take it, and waits for the end. With
// stderr_closed, the game's stderr is a pipe nobody reads any more.
GameRun run_and_signal(const fs::path& dir, int sig, bool stderr_closed) {
    const fs::path err_path = dir / "stderr";
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir((dir / "game").c_str()) != 0) _exit(126);
        FILE* err = std::fopen(err_path.c_str(), "w");
        FILE* out = std::fopen("/dev/null", "w");
        if (!err || !out) _exit(126);
        dup2(fileno(err), 2);
        int ends[2];
        if (stderr_closed) {
            if (pipe(ends) != 0) _exit(126);
            close(ends[0]);
            dup2(ends[1], 2);
            signal(SIGPIPE, SIG_DFL);  // as a shell starts it, whatever the test runner did
        }
        dup2(fileno(out), 1);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        execl("./vorrel28", "vorrel28", static_cast<char*>(nullptr));
        _exit(127);
    }
    GameRun run;
    if (pid < 0) return run;
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + 60s;
    bool sent = false;
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(pid, &run.status, WNOHANG) == pid) {
            run.ended = true;
            break;
        }
        // A game that never takes the signal gets it all the same: it shows how it ends then.
        const bool late = std::chrono::steady_clock::now() > start + 20s;
        if (!sent && (catches(pid, sig) || late)) sent = kill(pid, sig) == 0;
        std::this_thread::sleep_for(20ms);
    }
    if (!run.ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &run.status, 0);
    }
    run.err = read_file(err_path);
    return run;
}

std::vector<std::string> game_lines(const std::string& err) {
    std::vector<std::string> lines;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("vorrel 28:", 0) == 0) lines.push_back(line);
    }
    return lines;
}

struct SignalCase {
    const char* name;
    int sig;
    std::function<void(const fs::path& data)> prepare;
    int exit_status;
    const char* stderr_line;  // regex of the one line the game writes, or nullptr for none
    std::function<void(const fs::path& data)> check;
    bool stderr_closed = false;
};

// A save of an earlier game, which the quit replaces.
std::string old_save() {
    Record record;
    record.level = 4;
    return encode_record(record);
}
const std::string unreadable_save = "VRL28SAV";  // cut short
const std::string not_a_folder = "a file where the data folder belongs\n";

void expect_fresh_save(const fs::path& data) {
    const std::string bytes = read_file(data / "saved_data.pckl");
    EXPECT_EQ(bytes.substr(0, 8), "VRL28SAV") << "save file missing or not written by the game";
}

// What the game left in its data folder besides its log, which every run keeps there.
long entries_but_the_log(const fs::path& data) {
    long n = 0;
    for (const auto& entry : fs::directory_iterator(data)) n += entry.path().filename() != "vorrel28.log";
    return n;
}

const SignalCase cases[] = {
    {"first quit makes the data folder", SIGTERM, [](const fs::path&) {}, 0, nullptr, expect_fresh_save},
    {"a hang-up saves like SIGTERM", SIGHUP, [](const fs::path&) {}, 0, nullptr, expect_fresh_save},
    {"a stderr nobody reads does not end the game", SIGTERM, [](const fs::path&) {}, 0, nullptr, expect_fresh_save,
     true},
    // Nothing was loaded or played before the signal: the run has nothing to store.
    {"an earlier save stays", SIGINT,
     [](const fs::path& data) {
         fs::create_directories(data);
         write_file(data / "saved_data.pckl", old_save());
     },
     0, nullptr,
     [](const fs::path& data) {
         EXPECT_EQ(read_file(data / "saved_data.pckl"), old_save());
         EXPECT_EQ(entries_but_the_log(data), 1);
     }},
    {"an earlier save that cannot be read stays", SIGTERM,
     [](const fs::path& data) {
         fs::create_directories(data);
         write_file(data / "saved_data.pckl", unreadable_save);
     },
     0, nullptr,
     [](const fs::path& data) {
         EXPECT_EQ(read_file(data / "saved_data.pckl"), unreadable_save);
         EXPECT_EQ(entries_but_the_log(data), 1);
     }},
    {"data place is a regular file", SIGTERM, [](const fs::path& data) { write_file(data, not_a_folder); }, 2,
     R"(^vorrel 28: cannot save: cannot create folder \.\./data: .+$)",
     [](const fs::path& data) {
         EXPECT_TRUE(fs::is_regular_file(data));
         EXPECT_EQ(read_file(data), not_a_folder);
     }},
    {"save name taken by a folder", SIGTERM,
     [](const fs::path& data) { fs::create_directories(data / "saved_data.pckl"); }, 2,
     R"(^vorrel 28: cannot save: cannot replace \.\./data/saved_data\.pckl: .+$)",
     [](const fs::path& data) {
         EXPECT_TRUE(fs::is_directory(data / "saved_data.pckl"));
         for (const auto& entry : fs::directory_iterator(data)) {
             if (entry.path().filename() == "vorrel28.log") continue;
             EXPECT_EQ(entry.path().filename(), "saved_data.pckl") << "left behind: " << entry.path();
         }
         // The log begins with the version and holds the game's lines, as stderr does.
         const std::string log = read_file(data / "vorrel28.log");
         EXPECT_EQ(log.rfind("vorrel 28, version " VORREL_VERSION "\n", 0), 0u) << log;
         EXPECT_NE(log.find("\nvorrel 28: cannot save: cannot replace ../data/saved_data.pckl: "), std::string::npos) << log;
     }},
};

}  // namespace

TEST(SignalQuit, TheRealGameSavesOnATerminationSignalOrSaysWhyNot) {
    for (const SignalCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path root = dir.path();
        fs::create_directories(root / "game");
        // Copied, not linked: the game looks for its assets beside the resolved executable.
        fs::copy_file(VORREL_GAME_EXE, root / "game" / "vorrel28");
        make_fixture_assets((root / "game").string());
        c.prepare(root / "data");

        const GameRun run = run_and_signal(root, c.sig, c.stderr_closed);
        ASSERT_TRUE(run.ended) << "the game did not end within 60 s of the signal; stderr:\n" << run.err;
        ASSERT_TRUE(WIFEXITED(run.status)) << "ended by signal " << WTERMSIG(run.status) << "; stderr:\n"
                                           << run.err;
        EXPECT_EQ(WEXITSTATUS(run.status), c.exit_status) << "stderr:\n" << run.err;
        EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("runtime error"), std::string::npos) << run.err;
        c.check(root / "data");
        EXPECT_EQ(std::vector<std::string>({"assets", "vorrel28"}), [&] {
            std::vector<std::string> names;
            for (const auto& e : fs::directory_iterator(root / "game")) names.push_back(e.path().filename());
            std::sort(names.begin(), names.end());
            return names;
        }()) << "the game wrote into its own folder";
        if (c.stderr_closed) continue;  // whatever it said went nowhere
        std::vector<std::string> lines = game_lines(run.err);
        // No case has a settings file yet: the game says so at start-up, then what the case is about.
        ASSERT_FALSE(lines.empty()) << "stderr:\n" << run.err;
        EXPECT_TRUE(std::regex_search(lines[0], std::regex(R"(^vorrel 28: settings: cannot open \.\./data/settings\.txt: .+; sound is on$)")))
            << lines[0];
        lines.erase(lines.begin());
        if (c.stderr_line) {
            ASSERT_EQ(lines.size(), 1u) << "stderr:\n" << run.err;
            EXPECT_TRUE(std::regex_search(lines[0], std::regex(c.stderr_line))) << lines[0];
        } else {
            EXPECT_TRUE(lines.empty()) << "stderr:\n" << run.err;
        }
    }
}
