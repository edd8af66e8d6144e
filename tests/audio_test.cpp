// The audio device through SDL_mixer on SDL's dummy driver: every effect loads, shots never take
// more than their few channels however many are asked for, sound off reaches nothing, and
// without a device the game says so once and goes on silently.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "rules/config.h"
#include "shell_checks.h"
#include "sound_recorder.h"
#include "test_support.h"

namespace {

// The game's own lines in captured stderr.
int game_lines(const std::string& err) {
    std::istringstream in(err);
    int n = 0;
    for (std::string line; std::getline(in, line);) n += line.rfind("vorrel 28: ", 0) == 0 ? 1 : 0;
    return n;
}

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_state();
        test_surface();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    void TearDown() override {
        close_audio();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        reset_state();
    }
    SandboxFolder sandbox{true};  // ./assets/sounds as the game finds it
};

TEST_F(AudioTest, OpensQuietlyAndLoadsEveryEffect) {
    testing::internal::CaptureStderr();
    const bool opened = open_audio();
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(opened) << err;
    EXPECT_EQ(err, "");
    for (size_t i = 0; i < sound_names.size(); ++i) {
        SCOPED_TRACE(sound_names[i]);
        stop_sounds();
        play_sound(static_cast<Sound>(i));
        EXPECT_EQ(sounds_playing(), 1) << "a loaded effect takes a channel";
        const bool shot = static_cast<Sound>(i) == Sound::shot;
        EXPECT_EQ(shots_playing(), shot ? 1 : 0) << "shots, and only shots, use the shot channels";
    }
}

// Hundreds of towers firing at once still mix at most shot_voices shots; the rest of the mixer
// stays free for the effects that matter.
TEST_F(AudioTest, ShotsNeverTakeMoreThanTheirFewChannels) {
    ASSERT_TRUE(open_audio());
    play_sound(Sound::exit_reached);
    for (int tower = 0; tower < 361; ++tower) play_sound(Sound::shot);
    EXPECT_GE(shots_playing(), 1);
    EXPECT_LE(shots_playing(), shot_voices);
    EXPECT_EQ(sounds_playing() - shots_playing(), 1) << "shots cut into other effects' channels";
}

TEST_F(AudioTest, SoundOffPlaysNothingAndStopsWhatSounds) {
    SoundRecorder recorder;
    sound_on = false;
    play_sound(Sound::kill);
    EXPECT_TRUE(recorder.played.empty());
    sound_on = true;
    play_sound(Sound::kill);
    EXPECT_EQ(recorder.take(), std::vector<Sound>{Sound::kill});

    set_sound_output(nullptr);
    ASSERT_TRUE(open_audio());
    play_sound(Sound::game_won);
    ASSERT_EQ(sounds_playing(), 1);
    stop_sounds();
    EXPECT_EQ(sounds_playing(), 0);
    set_sound_output(&recorder);
}

// Without a device: one line on stderr when opening, and never another, however much is played.
TEST_F(AudioTest, WithoutADeviceTheGameSaysSoOnceAndPlaysSilently) {
    setenv("SDL_AUDIODRIVER", "no-such-device", 1);
    testing::internal::CaptureStderr();
    const bool opened = open_audio();
    for (int round = 0; round < 3; ++round) {
        for (size_t i = 0; i < sound_names.size(); ++i) play_sound(static_cast<Sound>(i));
    }
    stop_sounds();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(opened);
    EXPECT_EQ(game_lines(err), 1) << err;
    EXPECT_EQ(err.rfind("vorrel 28: no sound, the game plays silently: ", 0), 0u) << err;
    EXPECT_EQ(sounds_playing(), 0);
}

// A missing effect file is a failed opening too: one line naming it, then silence.
TEST_F(AudioTest, AMissingEffectFileMeansSilenceAndOneLine) {
    SandboxFolder partial;
    std::filesystem::create_directories("assets/sounds");
    for (const char* name : sound_names) {
        const std::string file = std::string(name) + ".wav";
        if (std::string(name) != "kill")
            std::filesystem::copy_file(source_dir() + "/assets/sounds/" + file, "assets/sounds/" + file);
    }
    testing::internal::CaptureStderr();
    const bool opened = open_audio();
    play_sound(Sound::tower_built);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(opened);
    EXPECT_EQ(game_lines(err), 1) << err;
    EXPECT_NE(err.find("cannot load ./assets/sounds/kill.wav: No such file or directory"), std::string::npos) << err;
    EXPECT_EQ(sounds_playing(), 0);
}

}  // namespace
