// The main menu, run pass by pass on a real window surface with injected events.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "rules/colors.h"
#include "rules/config.h"
#include "rules/save_format.h"
#include "app/main_menu.h"
#include "gfx/text.h"
#include "shell_checks.h"
#include "test_support.h"

namespace {

// One event of a scripted batch.
struct Ev {
    enum Kind { key, held, release, click, right_click } kind;
    SDL_Keycode sym = SDLK_UNKNOWN;
};

Ev key(SDL_Keycode sym) { return {Ev::key, sym}; }
Ev held(SDL_Keycode sym) { return {Ev::held, sym}; }  // a repeat of a key held down
Ev release(SDL_Keycode sym) { return {Ev::release, sym}; }

void push(const Ev& e) {
    switch (e.kind) {
        case Ev::key: push_key(e.sym); break;
        case Ev::held: push_key(e.sym, true); break;
        case Ev::release: push_key_up(e.sym); break;
        case Ev::click: push_click(500, 437); break;  // on the "continue" entry
        case Ev::right_click: push_click(500, 437, SDL_BUTTON_RIGHT); break;
    }
}

using Batches = std::vector<std::vector<Ev>>;

// The credits screen, run from the menu, returns on the first key after its pause.
class MenuTest : public ScreenTest {
protected:
    // Runs one pass per batch, each batch queued just before its pass.
    void run(MainMenu& menu, const Batches& batches) {
        for (const auto& batch : batches) {
            for (const Ev& e : batch) push(e);
            EXPECT_EQ(menu.pass(), Outcome::back);
        }
    }
};

const std::vector<Ev> to_credits = {key(SDLK_DOWN), key(SDLK_DOWN), key(SDLK_DOWN)};

struct NavCase {
    const char* name;
    Batches batches;
    int selected;
    size_t credits_shown;  // how often the credits action ran
};

TEST_F(MenuTest, KeysMoveTheSelectionAndOnlyReturnRunsAnAction) {
    const NavCase cases[] = {
        {"starts on new", {{}}, 0, 0},
        {"down", {{key(SDLK_DOWN)}}, 1, 0},
        {"up from new wraps to quit", {{key(SDLK_UP)}}, 4, 0},
        {"down from quit wraps to new", {{key(SDLK_UP)}, {key(SDLK_DOWN)}}, 0, 0},
        {"a full turn down", {{key(SDLK_DOWN), key(SDLK_DOWN), key(SDLK_DOWN), key(SDLK_DOWN), key(SDLK_DOWN)}}, 0, 0},
        {"several keys in one batch", {{key(SDLK_UP), key(SDLK_UP), key(SDLK_DOWN)}}, 4, 0},
        {"held down moves once", {{key(SDLK_DOWN), held(SDLK_DOWN), held(SDLK_DOWN), held(SDLK_DOWN)}}, 1, 0},
        {"held up moves once", {{key(SDLK_UP)}, {held(SDLK_UP), held(SDLK_UP)}}, 4, 0},
        {"releases do nothing", {{release(SDLK_DOWN), release(SDLK_UP)}}, 0, 0},
        // With "credits" selected, so that a wrongly run action shows.
        {"return runs the selected action", {to_credits, {key(SDLK_RETURN)}}, 3, 1},
        {"keypad enter does nothing", {to_credits, {key(SDLK_KP_ENTER)}}, 3, 0},
        {"escape does nothing", {to_credits, {key(SDLK_ESCAPE)}}, 3, 0},
        {"space does nothing", {to_credits, {key(SDLK_SPACE)}}, 3, 0},
        {"left click does nothing", {to_credits, {{Ev::click}}}, 3, 0},
        {"right click does nothing", {to_credits, {{Ev::right_click}}}, 3, 0},
        {"a held return does nothing", {to_credits, {held(SDLK_RETURN)}}, 3, 0},
        {"a released return does nothing", {to_credits, {release(SDLK_RETURN)}}, 3, 0},
    };
    for (const NavCase& c : cases) {
        SCOPED_TRACE(c.name);
        clock.pauses.clear();
        clear_events();
        MainMenu menu(surface);
        run(menu, c.batches);
        EXPECT_EQ(menu.selected(), c.selected);
        EXPECT_EQ(clock.pauses.size(), c.credits_shown);
    }
}

struct AfterActionCase {
    const char* name;
    std::vector<Ev> batch;  // queued together, with "credits" selected
    int selected;
    size_t credits_shown;
};

// Events queued with the Return that started an action wait for the action, then are handled.
TEST_F(MenuTest, EventsQueuedWithReturnAreHandledAfterTheActionReturns) {
    const AfterActionCase cases[] = {
        {"down after return", {key(SDLK_RETURN), key(SDLK_DOWN)}, 4, 1},
        {"two ups after return", {key(SDLK_RETURN), key(SDLK_UP), key(SDLK_UP)}, 1, 1},
        {"a second return runs the action again", {key(SDLK_RETURN), key(SDLK_RETURN)}, 3, 2},
        {"keys before return are handled first", {key(SDLK_UP), key(SDLK_DOWN), key(SDLK_RETURN), key(SDLK_UP)}, 2, 1},
    };
    for (const AfterActionCase& c : cases) {
        SCOPED_TRACE(c.name);
        clock.pauses.clear();
        clear_events();
        MainMenu menu(surface);
        run(menu, {to_credits});
        std::vector<int> selected_during_action;
        clock.on_pause = [&](uint32_t) { selected_during_action.push_back(menu.selected()); };
        run(menu, {c.batch});
        clock.on_pause = nullptr;
        EXPECT_EQ(menu.selected(), c.selected);
        EXPECT_EQ(clock.pauses.size(), c.credits_shown);
        // While the action ran, nothing queued behind its Return had been handled yet.
        for (int s : selected_during_action) EXPECT_EQ(s, 3);
    }
}

struct PlayCase {
    const char* name;
    int entry;             // the menu entry that starts play
    std::vector<Ev> rest;  // queued behind its Return
    Mode mode;
    int selected_after;
};

TEST_F(MenuTest, EscapeFromPlayReturnsToTheMenuOnTheEntryThatStartedIt) {
    const PlayCase cases[] = {
        {"new", 0, {}, Mode::campaign, 0},
        {"endless", 2, {}, Mode::endless, 2},
        {"new, with a down queued behind return", 0, {key(SDLK_DOWN)}, Mode::campaign, 1},
        {"endless, with an up queued behind return", 2, {key(SDLK_UP)}, Mode::endless, 1},
    };
    for (const PlayCase& c : cases) {
        SCOPED_TRACE(c.name);
        reset_state();
        clear_events();
        clock.ticks = 0;
        MainMenu menu(surface);
        run(menu, {std::vector<Ev>(static_cast<size_t>(c.entry), key(SDLK_DOWN))});
        std::vector<int> selected_during_play;
        clock.on_tick = [&](int) {
            selected_during_play.push_back(menu.selected());
            push_key(SDLK_ESCAPE);
        };
        std::vector<Ev> batch = {key(SDLK_RETURN)};
        batch.insert(batch.end(), c.rest.begin(), c.rest.end());
        run(menu, {batch});
        clock.on_tick = nullptr;
        EXPECT_EQ(clock.ticks, 1) << "play should run one frame, then leave on Escape";
        EXPECT_EQ(mode, c.mode);
        EXPECT_EQ(menu.selected(), c.selected_after);
        for (int s : selected_during_play) EXPECT_EQ(s, c.entry);
    }
}

// The band at the frame's foot that holds the hint line of keys.
constexpr SDL_Rect foot{0, 760, 1000, 40};
constexpr SDL_Rect above_foot{0, 0, 1000, foot.y};

// The five entries centred on x = 500, one line height apart from y = 400 - L, and the arrow
// centred on x = 400 level with the selected entry; nothing else is drawn above the hint line.
TEST_F(MenuTest, EntriesAndArrowSitWhereTheLineHeightPutsThem) {
    const int line = line_height();
    const Uint32 format = surface->format->format;
    const RenderedText arrow = render_white(">", format);
    for (int selected = 0; selected < 5; ++selected) {
        SCOPED_TRACE("selected " + std::to_string(selected));
        MainMenu menu(surface);
        run(menu, {std::vector<Ev>(static_cast<size_t>(selected), key(SDLK_DOWN)), {}});
        ASSERT_EQ(menu.selected(), selected);

        int expected_ink = 0;
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(menu_entries[static_cast<size_t>(i)].text);
            const RenderedText entry = render_white(menu_entries[static_cast<size_t>(i)].text, format);
            const int top = 400 + (i - 1) * line;
            const InkBox want = entry.ink.moved(500 - entry.w / 2, top);
            EXPECT_EQ(ink_box(surface, SDL_Rect{430, top, 570, line}), want);
            // Centred on x = 500, to within the glyphs' own side bearings.
            EXPECT_NEAR((want.left + want.right) / 2.0, 500.0, 4.0);
            expected_ink += entry.ink_pixels;
        }
        const int arrow_top = 400 + (selected - 1) * line;
        const InkBox arrow_want = arrow.ink.moved(400 - arrow.w / 2, arrow_top);
        EXPECT_EQ(ink_box(surface, SDL_Rect{0, arrow_top, 430, line}), arrow_want);
        EXPECT_NEAR((arrow_want.left + arrow_want.right) / 2.0, 400.0, 3.0);
        expected_ink += arrow.ink_pixels;

        EXPECT_EQ(count_ink(surface, above_foot), expected_ink) << "something else is drawn";
        EXPECT_TRUE(same_color(read_pixel(surface, 0, 0), SDL_Color{20, 20, 20, 255}));
        EXPECT_TRUE(same_color(read_pixel(surface, 999, 799), SDL_Color{20, 20, 20, 255}));
    }
}

// "continue" on a saved lost game, the whole way from the menu: the saved record is loaded,
// play shows no frame of its own, the credits come at once, and the menu is back on "continue"
// with the record left as it ended.
TEST_F(MenuTest, ContinuingALostGameGoesStraightToTheCredits) {
    Record lost;
    lost.level = 2;  // the tests' own maps are levels 1, 2 and 10
    lost.wave = 7;
    lost.score = 777;
    lost.money = 3;
    lost.core = 0;
    lost.towers.emplace_back(Pos{2, 1}, "blue");
    std::filesystem::create_directories(std::filesystem::path(sandbox.save_file()).parent_path());
    std::ofstream(sandbox.save_file(), std::ios::binary) << encode_record(lost);
    data.score = 5;  // this run's progress, which the save replaces
    std::vector<int64_t> score_at_pause;
    bool hud_at_pause = false;
    clock.on_pause = [&](uint32_t) {
        score_at_pause.push_back(data.score);
        hud_at_pause = same_color(read_pixel(surface, 47, 12), colors::bgblue);
    };
    clock.on_tick = [](int) { push_key(SDLK_ESCAPE); };  // a frame of play came: leave it

    MainMenu menu(surface);
    run(menu, {{key(SDLK_DOWN), key(SDLK_RETURN)}});

    EXPECT_EQ(menu.selected(), 1);
    EXPECT_EQ(clock.ticks, 0) << "a frame of play was shown";
    EXPECT_EQ(clock.pauses, std::vector<uint32_t>{5000}) << "the credits were not shown once";
    EXPECT_EQ(score_at_pause, std::vector<int64_t>{777}) << "the credits came before the save was loaded";
    EXPECT_FALSE(hud_at_pause) << "the HUD of play is under the credits";
    EXPECT_EQ(encode_record(data), encode_record(lost));
    EXPECT_EQ(menu_message, "Game over: start the program again for a new campaign");
}

// The line under the entries: why "continue" did nothing, and what a lost or finished game
// means; the entries and the arrow stay as they were, and the next key takes the line away.
TEST_F(MenuTest, TheMessageLineSaysWhyAndGoesAtTheNextKey) {
    struct Case {
        const char* name;
        void (*prepare)(const std::string& save_file);
        Batches to_message;
        int selected;
        const char* starts;  // how the message begins
    };
    const Case cases[] = {
        {"continue without a save", [](const std::string&) {}, {{key(SDLK_DOWN)}, {key(SDLK_RETURN)}}, 1,
         "Nothing to continue: no saved game yet"},
        {"continue with a damaged save", [](const std::string& save) {
             std::filesystem::create_directories(std::filesystem::path(save).parent_path());
             std::ofstream(save) << "not a save";
         }, {{key(SDLK_DOWN)}, {key(SDLK_RETURN)}}, 1, "Cannot continue: ../data/saved_data.pckl: "},
        {"new after a lost game", [](const std::string&) { data.core = 0; }, {{key(SDLK_RETURN)}}, 0,
         "Game over: start the program again for a new campaign"},
        {"new after the last level", [](const std::string&) { data.level = 11; }, {{key(SDLK_RETURN)}}, 0,
         "Campaign finished: start the program again for a new campaign"},
    };
    const int line = line_height();
    const SDL_Rect entries{0, 0, 1000, 400 + 4 * line};
    const SDL_Rect below{0, entries.h, 1000, foot.y - entries.h};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_state();
        clear_events();
        c.prepare(sandbox.save_file());
        MainMenu menu(surface);
        run(menu, {{}});
        for (size_t i = 0; i + 1 < c.to_message.size(); ++i) run(menu, {c.to_message[i]});
        run(menu, {{}});  // a pass draws what the one before it handled
        const int entries_ink = count_ink(surface, entries);
        const InkBox entries_box = ink_box(surface, entries);
        EXPECT_EQ(count_ink(surface, below), 0);
        run(menu, {c.to_message.back(), {}});
        EXPECT_EQ(menu_message.rfind(c.starts, 0), 0u) << menu_message;
        EXPECT_EQ(menu.selected(), c.selected);
        EXPECT_EQ(count_ink(surface, entries), entries_ink) << "the entries or the arrow moved";
        EXPECT_EQ(ink_box(surface, entries), entries_box);
        EXPECT_GT(count_ink(surface, below), 0) << "no message under the entries";
        run(menu, {{key(SDLK_UP)}, {}});
        EXPECT_TRUE(menu_message.empty());
        EXPECT_EQ(count_ink(surface, below), 0) << "the message stayed after a key";
        EXPECT_EQ(menu.selected(), (c.selected + 4) % 5) << "the key did its own work too";
    }
}

// The hint line at the foot names the keys, and says "sound off" from the pass after M turned
// it off until M turns it on again; nothing of it reaches the entries' part of the frame.
TEST_F(MenuTest, TheHintLineAtTheFootNamesTheKeysAndTheSoundSwitch) {
    MainMenu menu(surface);
    run(menu, {{}});
    const int sound_on_ink = count_ink(surface, foot);
    const InkBox sound_on_box = ink_box(surface, foot);
    EXPECT_GT(sound_on_ink, 0) << "no hint line";
    EXPECT_GE(sound_on_box.top, foot.y);
    run(menu, {{key(SDLK_m)}, {}});
    ASSERT_FALSE(sound_on);
    const InkBox sound_off_box = ink_box(surface, foot);
    EXPECT_GT(count_ink(surface, foot), sound_on_ink) << "\"sound off\" did not appear";
    EXPECT_LT(sound_off_box.left, sound_on_box.left) << "the longer line stays centred";
    run(menu, {{key(SDLK_m)}, {}});
    ASSERT_TRUE(sound_on);
    EXPECT_EQ(count_ink(surface, foot), sound_on_ink) << "\"sound off\" stayed with sound on";
    EXPECT_NE(menu_hint().find("Return"), std::string::npos);
    EXPECT_EQ(menu_hint().find("sound off"), std::string::npos);
}

// A broken map or image stops "new", "continue" and "endless" before play, or play at the next
// level: the message line says why, with the file's one-line reason, as stderr does.
TEST_F(MenuTest, WhatStopsPlayIsSaidOnTheMessageLine) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        void (*damage)();  // in the game's folder
        Batches to_play;
        const char* starts;
        bool play_begins = false;
    };
    const Case cases[] = {
        {"the next level's map is damaged", [] {
             std::ofstream("assets/maps/map_2.txt", std::ios::trunc) << "x\n";
             data.wave = 10;  // and the tenth wave closes in the first pass: its one enemy is dead
             wave_active = true;
             active_enemies = {std::make_shared<Enemy>(Pos{0, 2}, "imp", 1, 0)};
         }, {{key(SDLK_RETURN)}}, "Cannot play on: cannot play map ./assets/maps/map_2.txt: ", true},
        {"new with a damaged map", [] { std::ofstream("assets/maps/map_1.txt", std::ios::trunc) << "x\n"; },
         {{key(SDLK_RETURN)}}, "Cannot start play: cannot play map ./assets/maps/map_1.txt: "},
        {"continue with a missing map", [] {
             fs::remove("assets/maps/map_1.txt");
             fs::create_directories("../data");
             std::ofstream("../data/saved_data.pckl", std::ios::binary) << encode_record(Record{});
         }, {{key(SDLK_DOWN)}, {key(SDLK_RETURN)}}, "Cannot start play: cannot play map ./assets/maps/map_1.txt: "},
        {"endless without the images", [] { fs::remove_all("assets/tiles"); },  // the link (or copy), not the images
         {{key(SDLK_DOWN)}, {key(SDLK_DOWN)}, {key(SDLK_RETURN)}}, "Cannot start play: cannot load image ./assets/tiles/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_state();
        clear_events();
        SandboxFolder own{true};
        c.damage();
        const int starts = clock.starts;
        MainMenu menu(surface);
        testing::internal::CaptureStderr();
        for (const auto& batch : c.to_play) run(menu, {batch});
        run(menu, {{}});
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_EQ(menu_message.rfind(c.starts, 0), 0u) << menu_message;
        EXPECT_EQ(std::count(menu_message.begin(), menu_message.end(), '\n'), 0) << menu_message;
        // The same reason as the stderr line, which stays as it was.
        const std::string reason = menu_message.substr(menu_message.find(": ") + 2);
        EXPECT_NE(printed.find(reason), std::string::npos) << printed;
        EXPECT_EQ(clock.starts - starts, c.play_begins ? 1 : 0);
        const int line = line_height();
        EXPECT_GT(count_ink(surface, SDL_Rect{0, 400 + 4 * line, 1000, foot.y - 400 - 4 * line}), 0) << "no message line";
    }
}

}  // namespace
