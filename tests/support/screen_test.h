// The fixture of the tests that run a screen for real (menu, play, credits) on the dummy
// window: a fresh state, an empty event queue, a clock that never waits, a sandbox folder with
// the tests' own maps.
#pragma once
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/gameplay.h"
#include "rules/config.h"
#include "test_support.h"

// A working folder "game" inside a temporary folder, made the working directory for the scope, so
// that a save ("../data/saved_data.pckl") lands in the temporary folder and nowhere else. With
// assets, "game/assets" holds the repository's images and sounds and the tests' own maps, so
// that play can start there.
class SandboxFolder {
public:
    explicit SandboxFolder(bool with_assets = false) : work_(root_.path() + "/game") {
        std::filesystem::create_directories(work_);
        if (with_assets) make_fixture_assets(work_);
        cd_ = std::make_unique<WorkingDir>(work_);
    }
    const std::string& root() const { return root_.path(); }
    std::string save_file() const { return root_.path() + "/data/saved_data.pckl"; }

private:
    TempDir root_;
    std::string work_;
    std::unique_ptr<WorkingDir> cd_;
};

// A fresh state and a sandbox without assets, for the files the game keeps beside the save.
class DataFolderTest : public ::testing::Test {
protected:
    void SetUp() override { reset_state(); }
    void TearDown() override { reset_state(); }
    std::filesystem::path data_folder() const { return std::filesystem::path(sandbox.root()) / "data"; }

    SandboxFolder sandbox;
};

// Clock is ScriptedClock or a test's own kind of it. A screen that waits for a key (the credits)
// gets one at its first idle wait.
template <typename Clock = ScriptedClock>
class ScreenTestOf : public ::testing::Test {
protected:
    void SetUp() override {
        reset_state();
        surface = test_surface();
        clear_events();
        clock.on_idle = [](int) { push_key(SDLK_a); };
    }
    void TearDown() override {
        clear_events();
        reset_state();
    }

    SandboxFolder sandbox{true};
    Clock clock;
    SDL_Surface* surface = nullptr;
};

using ScreenTest = ScreenTestOf<>;

// Play entered as gameplay enters it, and passes of its loop that must go on to the next.
class PlayScreenTest : public ScreenTest {
protected:
    std::unique_ptr<Play> enter() {
        auto play = std::make_unique<Play>();
        EXPECT_TRUE(enter_play(surface, *play));
        return play;
    }
    void pass(Play& play) { ASSERT_EQ(play_pass(surface, play), PassEnd::next); }
};
