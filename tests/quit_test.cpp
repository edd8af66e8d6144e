// Every way out of the program comes back to main as a quit, which saves the record; a failed save
// gives a non-zero status and leaves the old save as it was. A quit with nothing of this run to
// store leaves an earlier save alone.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <string>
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
#include "app/main_menu.h"
#include "platform/files.h"
#include "gfx/text.h"
#include "platform/random.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    return names;
}

Record played_record(size_t tower_count) {
    Record r;
    r.level = 3;
    r.score = 4321;
    r.money = 17;
    r.wave = 6;
    r.core = 9;
    const auto target = std::make_shared<Enemy>(Pos{3, 3}, "imp", 12, 4);
    for (size_t i = 0; i < tower_count; ++i) {
        // Towers stand where clicks can place them: columns 0..18 of rows 1..19.
        const auto n = static_cast<int64_t>(i);
        Tower t(Pos{n % (map_size - 1), 1 + n / (map_size - 1) % (map_size - 1)}, tower_kinds[i % tower_kind_count].name);
        if (i < 2) t.current_enemy = target;
        r.towers.push_back(t);
    }
    return r;
}

// What main does after a quit: the save, its exit status and what it said on stderr.
struct Ending {
    int status = -1;
    std::string err;
};

// The game runs in <root>/game, so that its "../data" is <root>/data.
class QuitTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = temp_.path();
        fs::create_directories(game_dir());
        reset_state();
    }
    void TearDown() override {
        clear_events();
        reset_state();
    }

    std::string game_dir() const { return root_ + "/game"; }
    std::string data_dir() const { return root_ + "/data"; }
    std::string save_file() const { return data_dir() + "/saved_data.pckl"; }

    // Closes the window while the main menu is showing.
    Outcome close_in_menu() {
        WorkingDir cwd(game_dir());
        MainMenu menu(test_surface());
        clear_events();
        push_quit();
        return menu.pass();
    }

    // Main's part once the player quit, in the game's folder.
    Ending save_as_main_does() {
        WorkingDir cwd(game_dir());
        testing::internal::CaptureStderr();
        Ending ending;
        ending.status = save_on_quit();
        ending.err = testing::internal::GetCapturedStderr();
        return ending;
    }

    TempDir temp_;
    std::string root_;
};

TEST_F(QuitTest, CloseInTheMenuRightAfterStartWritesTheInitialRecord) {
    ASSERT_EQ(close_in_menu(), Outcome::quit);
    EXPECT_EQ(save_as_main_does().status, 0);
    EXPECT_EQ(read_bytes(save_file()), encode_record(Record{}));
    EXPECT_EQ(names_in(data_dir()), std::vector<std::string>{"saved_data.pckl"});
}

// A quit before anything was loaded or played has nothing of this run to store: the save of an
// earlier run stays as it is, readable or not. Once play was entered or a save loaded, the quit
// stores the record, even when it looks like the start-up one.
TEST_F(QuitTest, AQuitWithNothingOfThisRunLeavesAnEarlierSaveAlone) {
    const std::string campaign = encode_record(played_record(30));
    const std::string damaged = "VRL28SAV";  // cut short
    struct Case {
        const char* name;
        std::string earlier;
        bool touched;
        std::string after;
        size_t kept_aside;  // unreadable saves put beside it
    };
    const Case cases[] = {
        {"untouched, readable save", campaign, false, campaign, 0},
        {"untouched, unreadable save", damaged, false, damaged, 0},
        {"played", campaign, true, encode_record(Record{}), 1},  // the campaign is kept aside
        {"played, unreadable save", damaged, true, encode_record(Record{}), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_state();
        fs::remove_all(data_dir());
        fs::create_directories(data_dir());
        std::ofstream(save_file(), std::ios::binary) << c.earlier;
        record_touched = c.touched;
        ASSERT_EQ(close_in_menu(), Outcome::quit);
        const Ending ending = save_as_main_does();
        EXPECT_EQ(ending.status, 0);
        EXPECT_EQ(read_bytes(save_file()), c.after);
        EXPECT_EQ(names_in(data_dir()).size(), 1 + c.kept_aside);
        if (!c.touched) {
            EXPECT_EQ(ending.err, "");
        }
    }
}

// What marks the record as this run's: entering play, a save that "continue" loaded; a save that
// "continue" could not read leaves the mark off.
TEST_F(QuitTest, PlayOrALoadedSaveMarksTheRecordAsThisRunsAFailedContinueDoesNot) {
    if (!fs::exists(game_dir() + "/assets")) fs::create_directory_symlink(source_dir() + "/assets", game_dir() + "/assets");
    WorkingDir cwd(game_dir());
    ScriptedClock clock;
    clock.on_tick = [](int) { push_key(SDLK_ESCAPE); };
    SDL_Surface* surface = test_surface();

    clear_events();
    testing::internal::CaptureStderr();
    EXPECT_EQ(continue_game(surface), Outcome::back);  // no save yet
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(record_touched) << "a continue that loaded nothing";

    clear_events();
    EXPECT_EQ(new_game(surface), Outcome::back);
    EXPECT_TRUE(record_touched) << "play was entered";

    reset_state();
    fs::create_directories(data_dir());
    std::ofstream(save_file(), std::ios::binary) << encode_record(played_record(2));
    clear_events();
    EXPECT_EQ(continue_game(surface), Outcome::back);
    EXPECT_TRUE(record_touched) << "a save was loaded";
}

std::vector<std::string> kept_as(const std::string& folder, const std::string& suffix) {
    std::vector<std::string> kept;
    for (const std::string& name : names_in(folder)) {
        if (name.rfind("saved_data.pckl" + suffix + "-", 0) == 0) kept.push_back(folder + "/" + name);
    }
    std::sort(kept.begin(), kept.end());
    return kept;
}

// A quit replaces only what it may: a save of another game (one this run neither loaded nor wrote)
// is kept aside first under a name of its own, and one line says so. A save with nothing to lose
// (the start-up record, or what is being written anyway) is simply replaced.
TEST_F(QuitTest, AQuitKeepsASaveOfAnotherGameAsideBeforeReplacingIt) {
    const Record campaign = played_record(4);  // level 3, wave 6, score 4321
    const Record now = played_record(1);
    struct Case {
        const char* name;
        std::string earlier;
        std::optional<std::string> own;  // what this run loaded or wrote
        bool kept;
    };
    const Case cases[] = {
        {"a new game over a campaign", encode_record(campaign), std::nullopt, true},
        {"the campaign this run continued", encode_record(campaign), encode_record(campaign), false},
        {"a campaign another copy wrote after this run's continue", encode_record(campaign), encode_record(Record{}),
         true},
        {"the start-up record", encode_record(Record{}), std::nullopt, false},
        {"what is written anyway", encode_record(now), std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_state();
        fs::remove_all(data_dir());
        fs::create_directories(data_dir());
        std::ofstream(save_file(), std::ios::binary) << c.earlier;
        data = now;
        record_touched = true;
        own_save = c.own;
        const Ending ending = save_as_main_does();
        EXPECT_EQ(ending.status, 0);
        EXPECT_EQ(read_bytes(save_file()), encode_record(now));
        const auto kept = kept_as(data_dir(), ".replaced");
        if (!c.kept) {
            EXPECT_TRUE(kept.empty());
            EXPECT_EQ(ending.err, "");
            continue;
        }
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(read_bytes(kept[0]), c.earlier);
        EXPECT_TRUE(std::regex_match(ending.err, std::regex("vorrel 28: kept the save it replaced \\(level 3, wave 6, "
                                                            "score 4321\\) as \\.\\./data/saved_data\\.pckl\\."
                                                            "replaced-[0-9]{8}-[0-9]{6}-1\n")))
            << ending.err;
        EXPECT_EQ(names_in(data_dir()).size(), 2u);
    }
}

// Every quit after "new" keeps the save before it: only the newest three stay, oldest first out,
// and nothing else beside the save is touched.
TEST_F(QuitTest, OnlyTheNewestThreeReplacedSavesAreKept) {
    fs::create_directories(data_dir());
    std::ofstream(data_dir() + "/saved_data.pckl.replaced-20200101-000000") << "the oldest";
    std::ofstream(data_dir() + "/saved_data.pckl.replaced-notes") << "not one of ours";
    std::ofstream(data_dir() + "/saved_data.pckl.unreadable-20200101-000000") << "refused once";
    std::vector<std::string> earlier;
    for (int game = 1; game <= 4; ++game) {
        Record r = played_record(1);
        r.score = game;
        earlier.push_back(encode_record(r));
        std::ofstream(save_file(), std::ios::binary) << earlier.back();
        reset_state();
        data = played_record(2);
        record_touched = true;
        ASSERT_EQ(save_as_main_does().status, 0);
    }
    const auto kept = kept_as(data_dir(), ".replaced");
    ASSERT_EQ(kept.size(), 4u);  // three kept saves and the notes
    std::vector<std::string> contents;
    for (const std::string& name : kept) contents.push_back(read_bytes(name));
    std::sort(contents.begin(), contents.end());
    std::vector<std::string> newest = {earlier[1], earlier[2], earlier[3], "not one of ours"};
    std::sort(newest.begin(), newest.end());
    EXPECT_EQ(contents, newest);
    EXPECT_EQ(read_bytes(data_dir() + "/saved_data.pckl.unreadable-20200101-000000"), "refused once");
}

// The time in UTC as kept-aside names carry it.
std::string utc_now() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    return stamp;
}

// Sets TZ for one scope (a POSIX rule, so no zone files are needed).
struct TimeZone {
    explicit TimeZone(const char* zone) {
        if (const char* was = std::getenv("TZ")) old = was;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~TimeZone() {
        if (old) {
            ::setenv("TZ", old->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    std::optional<std::string> old;
};

// Quits over saves of other games and over unreadable saves, with the time zone changing between
// quits and three files kept before by a clock that ran years ahead: every name is in UTC, every
// line names a file that is there, and what stays are the three kept last, whatever their names.
TEST_F(QuitTest, KeptSavesAreNamedInUtcAndTheThreeKeptLastStayWhateverTheClockSaid) {
    struct Case {
        const char* name;
        const char* suffix;
        std::string (*earlier)(int game);
        const char* line;  // what the quit says, up to the name
    };
    const Case cases[] = {
        {"saves of other games", ".replaced",
         [](int game) {
             Record r = played_record(1);
             r.score = game;
             return encode_record(r);
         },
         "vorrel 28: kept the save it replaced \\(level 3, wave 6, score [0-9]+\\) as "},
        {"unreadable saves", ".unreadable", [](int game) { return "VRL28SAV cut short " + std::to_string(game); },
         "vorrel 28: kept the unreadable save as "},
    };
    const char* zones[] = {"JST-9", "JST-9", "JST-9", "PST8", "UTC0"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_state();
        fs::remove_all(data_dir());
        fs::create_directories(data_dir());
        const std::string ahead = data_dir() + "/saved_data.pckl" + c.suffix + "-2035";
        for (const char* rest : {"0101-000000", "0101-000001-2", "0101-000002-3"}) {
            std::ofstream(ahead + rest) << "ahead";
        }
        std::vector<std::string> earlier;
        for (int game = 1; game <= 5; ++game) {
            SCOPED_TRACE(zones[game - 1]);
            TimeZone zone(zones[game - 1]);
            earlier.push_back(c.earlier(game));
            std::ofstream(save_file(), std::ios::binary) << earlier.back();
            reset_state();
            data = played_record(2);
            record_touched = true;
            const std::string before = utc_now();
            const Ending ending = save_as_main_does();
            const std::string after = utc_now();
            ASSERT_EQ(ending.status, 0) << ending.err;
            std::smatch name;
            ASSERT_TRUE(std::regex_search(ending.err, name,
                                          std::regex(std::string(c.line) + "(\\.\\./data/saved_data\\.pckl" +
                                                     std::regex_replace(c.suffix, std::regex("\\."), "\\.") +
                                                     "-([0-9]{8}-[0-9]{6})(?:-[0-9]+)?)")))
                << ending.err;
            EXPECT_GE(name[2].str(), before);
            EXPECT_LE(name[2].str(), after);
            EXPECT_EQ(read_bytes(root_ + "/game/" + name[1].str()), earlier.back()) << "the line names " << name[1];
        }
        const auto kept = kept_as(data_dir(), c.suffix);
        std::vector<std::string> contents;
        for (const std::string& file : kept) contents.push_back(read_bytes(file));
        std::sort(contents.begin(), contents.end());
        std::vector<std::string> last_three(earlier.end() - 3, earlier.end());
        std::sort(last_three.begin(), last_three.end());
        EXPECT_EQ(contents, last_three);
    }
}

// "continue" refused the save (empty, cut short): the file holds no game, so a quit with nothing
// played puts it aside as after play and writes the record, instead of leaving it refused.
TEST_F(QuitTest, AQuitAfterContinueRefusedTheSaveKeepsItAsideAndWritesTheRecord) {
    for (const std::string& refused : {std::string(), std::string("VRL28SAV")}) {
        SCOPED_TRACE("refused: \"" + refused + "\"");
        reset_state();
        fs::remove_all(data_dir());
        fs::create_directories(data_dir());
        std::ofstream(save_file(), std::ios::binary) << refused;
        {
            WorkingDir cwd(game_dir());
            clear_events();
            testing::internal::CaptureStderr();
            ASSERT_EQ(continue_game(test_surface()), Outcome::back);
            testing::internal::GetCapturedStderr();
        }
        ASSERT_EQ(close_in_menu(), Outcome::quit);
        const Ending ending = save_as_main_does();
        EXPECT_EQ(ending.status, 0);
        EXPECT_EQ(read_bytes(save_file()), encode_record(Record{}));
        const auto kept = kept_as(data_dir(), ".unreadable");
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(read_bytes(kept[0]), refused);
        EXPECT_EQ(ending.err.rfind("vorrel 28: kept the unreadable save as ../data/saved_data.pckl.unreadable-", 0), 0u)
            << ending.err;
    }
}

TEST_F(QuitTest, QuitEntryReplacesTheOldSaveWithTheCurrentProgress) {
    fs::create_directories(data_dir());
    std::ofstream(save_file(), std::ios::binary) << encode_record(Record{});
    data = played_record(5);
    record_touched = true;  // the progress was played in this run
    {
        WorkingDir cwd(game_dir());
        MainMenu menu(test_surface());
        clear_events();
        for (int i = 0; i < 4; ++i) push_key(SDLK_DOWN);
        push_key(SDLK_RETURN);
        ASSERT_EQ(menu.pass(), Outcome::quit);
    }
    EXPECT_EQ(save_as_main_does().status, 0);
    EXPECT_EQ(read_bytes(save_file()), encode_record(data));
}

TEST_F(QuitTest, CloseOnTheCreditsScreenSaves) {
    data = played_record(3);
    data.core = -1;  // a lost game is saved as it is
    record_touched = true;
    {
        WorkingDir cwd(game_dir());
        ScriptedClock clock;
        clock.on_idle = [](int) { push_quit(); };
        ASSERT_EQ(credits(test_surface()), Outcome::quit);
    }
    EXPECT_EQ(save_as_main_does().status, 0);
    EXPECT_EQ(read_bytes(save_file()), encode_record(data));
}

// A close request ends its batch on every screen: what came before it is handled, what came
// after it in the same batch never is, not even an Escape or a key that would leave the screen.
TEST_F(QuitTest, ACloseRequestDropsTheEventsBehindItInItsBatch) {
    if (!fs::exists(game_dir() + "/assets")) make_fixture_assets(game_dir());
    WorkingDir cwd(game_dir());
    SDL_Surface* surface = test_surface();
    const SDL_Point selector = play_layout().selector_clicks.middle();
    struct Case {
        const char* name;
        std::function<Outcome(ScriptedClock&)> run;  // queues the batch and runs the screen
        std::function<bool()> later_handled;
    };
    int menu_selected = -1;
    const Case cases[] = {
        {"menu: close, down",
         [&](ScriptedClock&) {
             MainMenu menu(surface);
             push_quit();
             push_key(SDLK_DOWN);
             const Outcome outcome = menu.pass();
             menu_selected = menu.selected();
             return outcome;
         },
         [&] { return menu_selected != 0; }},
        {"play: click, close, click, escape",
         [&](ScriptedClock& clock) {
             clock.on_tick = [](int tick) {
                 if (tick > 50) push_key(SDLK_ESCAPE);  // the close was not handled
             };
             mode = Mode::campaign;
             push_click(selector);  // white to red
             push_quit();
             push_click(selector);
             push_key(SDLK_ESCAPE);
             return gameplay(surface);
         },
         [] { return tower_type != "red"; }},
        {"credits: close, the sound key",
         [&](ScriptedClock& clock) {
             clock.on_idle = [](int) {
                 push_quit();
                 push_key(SDLK_m);  // a key leaves the screen, and this one turns the sound off
             };
             return credits(surface);
         },
         [] { return !sound_on; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_state();
        clear_events();
        ScriptedClock clock;
        EXPECT_EQ(c.run(clock), Outcome::quit);
        EXPECT_FALSE(c.later_handled());
        clear_events();
    }
}

TEST_F(QuitTest, SaveFolderThatCannotBeMadeEndsWithAnErrorStatus) {
    // A plain file where the folder should be: no permission bits can be bypassed here.
    std::ofstream(data_dir()) << "not a folder";
    ASSERT_EQ(close_in_menu(), Outcome::quit);
    const Ending ending = save_as_main_does();
    EXPECT_EQ(ending.status, 2);
    EXPECT_TRUE(std::regex_search(ending.err, std::regex("vorrel 28: cannot save: .*\\.\\./data"))) << ending.err;
    EXPECT_EQ(read_bytes(data_dir()), "not a folder");
}

TEST_F(QuitTest, DiskFullHalfWayKeepsTheOldSaveAndEndsWithAnErrorStatus) {
    fs::create_directories(data_dir());
    const std::string old_bytes = encode_record(played_record(1));
    std::ofstream(save_file(), std::ios::binary) << old_bytes;
    data = played_record(200);  // about 17 kB, far over the limit below
    ASSERT_GT(encode_record(data).size(), 8192u);
    record_touched = true;
    ASSERT_EQ(close_in_menu(), Outcome::quit);
    // Files cannot grow past 4 kB while main saves: the write stops part-way, as on a full disk.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old_limit{};
    getrlimit(RLIMIT_FSIZE, &old_limit);
    const rlimit limit{4096, old_limit.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limit);
    const Ending ending = save_as_main_does();
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(ending.status, 2);
    EXPECT_TRUE(std::regex_search(ending.err, std::regex("vorrel 28: cannot save: .*saved_data"))) << ending.err;
    EXPECT_EQ(read_bytes(save_file()), old_bytes);
    EXPECT_EQ(names_in(data_dir()), std::vector<std::string>{"saved_data.pckl"});
}

// Leaves this process `spare` descriptors more than it holds, for one scope.
struct DescriptorsUsedUp {
    explicit DescriptorsUsedUp(rlim_t spare) {
        getrlimit(RLIMIT_NOFILE, &old);
        const int lowest_free = ::open("/dev/null", O_RDONLY);
        ::close(lowest_free);
        const rlimit limit{static_cast<rlim_t>(lowest_free) + spare, old.rlim_max};
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    ~DescriptorsUsedUp() { setrlimit(RLIMIT_NOFILE, &old); }
    rlimit old{};
};

// Out of descriptors, the quit is refused with what truly failed, and nothing is left beside the
// save: an old save that could not be opened says nothing of what it holds, so it stays where it
// is (never put aside as unreadable, though it is this run's own), and a write that has no
// descriptor for its lock leaves no temporary file.
TEST_F(QuitTest, OutOfDescriptorsTheQuitIsRefusedWithItsReasonAndTheSaveStays) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers' runtime needs a descriptor of its own (a pipe) to check a virtual call, and
    // this test leaves none: it would report the call it cannot check. The other builds run it.
    GTEST_SKIP() << "the sanitizers need descriptors that this test uses up";
#endif
    struct Case {
        const char* name;
        rlim_t spare;
        bool saved_before;
        const char* line;
    };
    const Case cases[] = {
        {"the old save cannot be opened", 0, true,
         "vorrel 28: cannot save: cannot open ../data/saved_data.pckl: Too many open files\n"},
        {"no second descriptor to hold the lock", 1, false,
         "vorrel 28: cannot save: cannot write ../data/saved_data.pckl: Too many open files\n"},
    };
    const std::string own = encode_record(played_record(1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_state();
        fs::remove_all(data_dir());
        fs::create_directories(data_dir());
        if (c.saved_before) std::ofstream(save_file(), std::ios::binary) << own;
        data = played_record(2);
        record_touched = true;
        own_save = own;
        WorkingDir cwd(game_dir());
        testing::internal::CaptureStderr();
        int status = -1;
        {
            DescriptorsUsedUp used_up(c.spare);
            status = save_on_quit();
        }
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 2);
        EXPECT_EQ(err, c.line);
        if (c.saved_before) {
            EXPECT_EQ(read_bytes(save_file()), own);
            EXPECT_EQ(names_in(data_dir()), std::vector<std::string>{"saved_data.pckl"});
        } else {
            EXPECT_TRUE(names_in(data_dir()).empty());
        }
    }
}

// A close request in the middle of a wave, with a tower firing: the whole record as that pass
// left it is saved, and the process ends with status 0. The same seeded game left by Escape at
// the same point of the same pass gives the record to compare with.
TEST_F(QuitTest, CloseMidWaveSavesTheWholeRecordOfThatMoment) {
    if (!fs::exists(game_dir() + "/assets")) make_fixture_assets(game_dir());
    auto play_and_leave = [&](bool close) {
        WorkingDir cwd(game_dir());
        reset_state();
        SeededRandom source(28);
        RandomScope scope(source);
        ScriptedClock clock;
        clock.on_tick = [&](int tick) {
            if (tick == 1) {
                push_click(tile_middle({2, 1}));  // a tower beside fixture map 1's road
                push_click(play_layout().wave_button_clicks.middle());  // the wave button
            }
            if (tick == 300) close ? push_quit() : push_key(SDLK_ESCAPE);
            if (tick > 400) push_key(SDLK_ESCAPE);  // the close was not handled
        };
        SDL_Surface* surface = test_surface();
        clear_events();
        mode = Mode::campaign;
        return gameplay(surface);
    };
    ASSERT_EQ(play_and_leave(true), Outcome::quit);
    EXPECT_EQ(save_as_main_does().status, 0);
    const std::string saved = read_bytes(save_file());
    ASSERT_EQ(play_and_leave(false), Outcome::back);
    ASSERT_TRUE(wave_active) << "the wave was over before the close";
    ASSERT_EQ(data.towers.size(), 1u);
    ASSERT_GT(data.score, 0) << "the tower never fired";
    EXPECT_EQ(saved, encode_record(data));
}

}  // namespace
